/*
 * Turns doubles and XUValue values into message text. FormatDouble writes the shortest round-trip
 * form with std::to_chars and adds .0 where the text would otherwise read as an integer. Format
 * renders each value type, handing string bodies to a quoting function and cutting sets once a
 * length limit is passed. FormatValue, QuotedValue and UserValue differ only in that function and
 * limit.
 */
#include "vq_format.h"

#include <cxxabi.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "vq_error.h"

namespace vq_rt {

std::string_view FormatDouble(double value, char (&buffer)[kDoubleTextSize]) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  // The shortest form of a double takes at most 24 characters.
  char* end = std::to_chars(buffer, buffer + kDoubleTextSize - 2, value).ptr;
  // With no point and no exponent the text would read as an integer, so 3 becomes 3.0, while 1e+20
  // keeps its form.
  if (std::find_if(buffer, end, [](char c) { return c == '.' || c == 'e'; }) == end) {
    *end++ = '.';
    *end++ = '0';
  }
  return std::string_view(buffer, static_cast<size_t>(end - buffer));
}

std::string FormatDouble(double value) {
  char buffer[kDoubleTextSize];
  return std::string(FormatDouble(value, buffer));
}

namespace {

std::string AsIs(const std::string& text) { return text; }
std::string Escaped(const std::string& text) { return UserText(text); }
std::string EscapedWhole(const std::string& text) { return QuotedText(text); }

// `quote` gives the text between the quotes of a string.
std::string Format(const XUValue& value, std::string (*quote)(const std::string&), size_t limit) {
  switch (value.Type()) {
    case XUValue::kInteger: return std::to_string(value.AsInteger());
    case XUValue::kReal: return FormatDouble(value.AsReal());
    case XUValue::kString: return std::string("\"") + quote(value.AsString()) + "\"";
    case XUValue::kLogical: return value.AsLogical() ? "true" : "false";
    case XUValue::kIntSet:
    case XUValue::kSet: {
      std::string text = "{";
      for (int run = 0; run < value.RunCount(); ++run) {
        if (run) text += ", ";
        // The check comes before each run, so the text may pass the limit by one run before it
        // ends with ...}. With npos as the limit it never cuts.
        if (text.size() > limit) return text + "...}";
        int lo = value.RunLow(run), hi = value.RunHigh(run);
        text += std::to_string(lo);
        // hi - 1 cannot overflow once hi > lo; lo + 1 would at the largest int.
        if (hi > lo && hi - 1 == lo) text += ", " + std::to_string(hi);
        else if (hi > lo) text += ".." + std::to_string(hi);
      }
      return text + "}";
    }
    case XUValue::kStrSet: {
      std::string text = "{";
      for (int i = 0; i < value.SetSize(); ++i) {
        if (i) text += ", ";
        if (text.size() > limit) return text + "...}";
        text += std::string("\"") + quote(value.StringAt(i)) + "\"";
      }
      return text + "}";
    }
    default: return "(no value)";
  }
}

}  // namespace

std::string FormatValue(const XUValue& value) { return Format(value, AsIs, std::string::npos); }

std::string QuotedValue(const XUValue& value) { return Format(value, EscapedWhole, std::string::npos); }

std::string UserValue(const XUValue& value) { return Format(value, Escaped, kUserTextLimit); }

std::string Counted(long long count, std::string_view noun) {
  // Any count but 1, zero and negatives included, takes the plural s.
  return std::to_string(count) + " " + std::string(noun) + (count == 1 ? "" : "s");
}

std::string ClassName(const std::type_info& type) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
  // When demangling fails, the mangled name is returned as it is.
  return status == 0 && name ? name.get() : type.name();
}

}  // namespace vq_rt
