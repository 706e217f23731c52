/*
 * Builds the runtime's error messages and raises them. Raise formats a printf-style message,
 * passes it through OneLine and throws it as RaisedError. RaiseForeignThrow turns whatever a
 * handler caught into such a message, naming the caught value's type and, for an exception, its
 * text. The escaping helpers share one walk, Escape, which steps through text one UTF-8 character
 * at a time using Utf8Length and ControlEscape. Cut bounds user text at kUserTextLimit bytes
 * without splitting a character.
 */
#include "vq_error.h"

#include <cxxabi.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <typeinfo>
#include <vector>

VQ_Error::VQ_Error(const std::string& message) : std::runtime_error(message) {}
VQ_Error::VQ_Error(const VQ_Error&) = default;
VQ_Error& VQ_Error::operator=(const VQ_Error&) = default;
VQ_Error::~VQ_Error() = default;

namespace vq_rt {

RaisedError::RaisedError(const RaisedError&) = default;
RaisedError& RaisedError::operator=(const RaisedError&) = default;
RaisedError::~RaisedError() = default;

// Checks the well-formed UTF-8 ranges. The lead byte fixes the length, and the lead bytes E0, ED,
// F0 and F4 narrow the second byte's range. So E0 80 80 (overlong) and ED A0 80 (a surrogate) give
// 0, while E0 A0 80 gives 3. Lead bytes C0, C1 and F5 to FF reach the final else and give 0.
// Requires at < text.size().
size_t Utf8Length(std::string_view text, size_t at) {
  auto byte = [&](size_t k) { return static_cast<unsigned char>(text[at + k]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return 1;
  size_t length;
  unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // A character cut short by the end of the text is not one: C3 as the last byte gives 0.
  if (text.size() - at < length) return 0;
  if (byte(1) < low || byte(1) > high) return 0;
  for (size_t k = 2; k < length; ++k)
    if (byte(k) < 0x80 || byte(k) > 0xBF) return 0;
  return length;
}

namespace {

// Copies the text with control characters (C1 ones included), Unicode line
// breaks and bytes outside UTF-8 escaped, and with a backslash and (when `quoted`) a quote
// escaped when `user`.
std::string Escape(std::string_view text, bool user, bool quoted) {
  std::string out;
  out.reserve(text.size());
  size_t at = 0;
  while (at < text.size()) {
    const auto byte = static_cast<unsigned char>(text[at]);
    // Length 0 marks a byte that starts no valid character. It falls to the \xNN branch below one
    // byte at a time, and the walk resumes at the next byte.
    const size_t length = Utf8Length(text, at);
    if (length > 1) {
      if (const char* escape = ControlEscape(text, at, length)) out += escape;
      else out.append(text, at, length);
      at += length;
      continue;
    }
    ++at;
    if (length == 1 && byte >= 0x20 && byte != 0x7f) {
      // Only user text escapes these: with user and quoted, a backslash and a double quote each
      // get a backslash in front. OneLine passes both unchanged.
      if (user && (byte == '\\' || (quoted && byte == '"'))) out += '\\';
      out += static_cast<char>(byte);
    } else if (length == 1 && byte == '\n') {
      out += "\\n";
    } else if (length == 1 && byte == '\t') {
      out += "\\t";
    } else if (length == 1 && byte == '\r') {
      out += "\\r";
    } else {
      // Five bytes hold the backslash, x, two hex digits and the terminator. A lone 0x80 becomes
      // \x80, and DEL (0x7f) also lands here.
      char escape[5];
      std::snprintf(escape, sizeof escape, "\\x%02x", byte);
      out += escape;
    }
  }
  return out;
}

// The first kUserTextLimit bytes of a longer text, cut before a UTF-8
// continuation byte, never inside a character; `cut` says whether any was
// left out.
std::string_view Cut(std::string_view text, bool& cut) {
  cut = text.size() > kUserTextLimit;
  if (!cut) return text;
  size_t end = kUserTextLimit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

}  // namespace

std::string OneLine(const std::string& text) { return Escape(text, false, false); }

std::string QuotedText(std::string_view text, bool quoted) { return Escape(text, true, quoted); }

std::string UserText(const std::string& text, bool quoted) {
  bool cut = false;
  const std::string_view kept = Cut(text, cut);
  // The ellipsis is appended after escaping, so it is never escaped itself, and the escaped text
  // may run longer than the limit.
  return Escape(kept, true, quoted) + (cut ? "..." : "");
}

void RaiseForeignThrow(const std::string& who, const char* what) {
  // Must run inside a handler: the bare throw below rethrows the exception being handled, and the
  // type is read from that same current exception.
  const std::type_info* type = abi::__cxa_current_exception_type();
  std::string name = type != nullptr ? type->name() : "an unknown type";
  int status = 0;
  const std::unique_ptr<char, void (*)(void*)> readable(
      type != nullptr ? abi::__cxa_demangle(type->name(), nullptr, nullptr, &status) : nullptr, std::free);
  if (readable != nullptr && status == 0) name = readable.get();
  try {
    throw;
  } catch (const std::exception& error) {
    // A library's own what() may give null: that is no text, as "" is, and
    // the line ends at the type.
    const char* given = error.what();
    bool cut = false;
    // The exception's text is cut as UserText cuts but not escaped here, because Raise escapes the
    // whole message through OneLine.
    const std::string text(Cut(given != nullptr ? given : "", cut));
    Raise("%s: %s threw %s%s%s%s", who.c_str(), what, name.c_str(), text.empty() ? "" : ": ", text.c_str(),
          cut ? "..." : "");
  } catch (...) {
    Raise("%s: %s threw a value of type %s, which is not an exception (std::exception)", who.c_str(), what,
          name.c_str());
  }
}

void Raise(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  // A first pass with a null buffer measures the text. It consumes a va_list, hence the copy, and
  // the original serves the second pass. A negative or zero length leaves the message empty.
  int length = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::vector<char> text(length > 0 ? static_cast<size_t>(length) + 1 : 1, '\0');
  if (length > 0) std::vsnprintf(text.data(), text.size(), format, args);
  va_end(args);
  // Throws RaisedError, which RefuseForeignThrows lets pass unchanged.
  throw RaisedError(OneLine(std::string(text.data())));
}

}  // namespace vq_rt
