#pragma once
#include <array>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>

#include "vq_api.h"

class VQ_Containable;

// The one exception type of the runtime. The model library raises nothing of
// its own; runtime errors pass through it unchanged.
class KYV_API VQ_Error : public std::runtime_error {
 public:
  explicit VQ_Error(const std::string& message);
  VQ_Error(const VQ_Error&);
  VQ_Error& operator=(const VQ_Error&);
  ~VQ_Error() override;
};

namespace vq_rt {
// What the runtime raises (Raise), naming its place. A VQ_Error a model
// library throws itself is its own throw, which names neither.
class KYV_API RaisedError : public VQ_Error {
 public:
  using VQ_Error::VQ_Error;
  RaisedError(const RaisedError&);
  RaisedError& operator=(const RaisedError&);
  ~RaisedError() override;
};

// Raises VQ_Error with a printf-style message. The message is one line:
// control characters in it are written as escapes.
[[noreturn]] KYV_API void Raise(const char* format, ...) KYV_PRINTF(1, 2);

// Called in a handler of something a model library threw (a
// std::runtime_error of its own, a `throw 42`): raises VQ_Error saying that
// `who`'s `what` threw it, with its type and, for an exception, its text
// (cut as UserText cuts) where it has any.
[[noreturn]] KYV_API void RaiseForeignThrow(const std::string& who, const char* what);

// Runs a call into a model library's code. What it throws is raised as
// VQ_Error naming `who()` and `what`: a value that is no exception would
// pass through callers that can only abort on it, and an exception of the
// library's own (a VQ_Error it throws itself among them) would say neither
// whose nor where. What the runtime raised (which names its model) and
// std::bad_alloc (memory, not the library's input) pass unchanged. `who` is
// asked only when something is raised.
template <class Who, class Call>
decltype(auto) RefuseForeignThrows(Who who, const char* what, Call call) {
  try {
    return call();
  } catch (const RaisedError&) {
    throw;
  } catch (const std::bad_alloc&) {
    throw;
  } catch (...) {
    RaiseForeignThrow(who(), what);
  }
}

// "MODEL: HOOK: " while the driver runs a model's hook, else "": the place
// of a member that no Construct registered, which has no name to tell it by
// (defined with the driver).
KYV_API std::string RunningHook();
// Told by a reference whose link changes (defined with the driver): one that
// changes within a counting pass may reach an instance the run does not drive.
KYV_API void NoteLinkChange() noexcept;
// Within a run's equation passes (defined with the driver): where `object`
// lies in an instance a reference was linked to after the run's SetDims pass
// listed the models, what that instance missed, after its name; "" for any
// other, and outside such a pass.
KYV_API std::string MissedBeforeItsLink(const VQ_Containable& object);
// What the author of a type with a member registered in no model must fix.
inline constexpr const char* kRegisterAdvice =
    "a type's Construct registers each of its members (Register), and a derived type's calls its base's "
    "Construct() first, which registers the base's";

// Text a user gave, as a message quotes it: cut after kUserTextLimit bytes
// (marked with "..."), a backslash written as \\, control characters (C1
// ones included), the Unicode line breaks and bytes that are not UTF-8 as
// escapes (\n, \t, \r, \u009b, \u2028, \xNN), and, for text the message puts
// between quotes (`quoted`), the quote as \".
constexpr size_t kUserTextLimit = 100;
KYV_API std::string UserText(const std::string& text, bool quoted = true);
// A message made one line of UTF-8: every control character (C1 ones
// included), every Unicode line break and every byte that is not part of a
// UTF-8 character escaped.
KYV_API std::string OneLine(const std::string& text);
// Text of the model's own a message quotes whole (a multiport's connection
// names): escaped as UserText escapes it, nothing cut.
KYV_API std::string QuotedText(std::string_view text, bool quoted = true);
// The length of the UTF-8 character that starts text[at], or 0 when the
// bytes there are not one (overlong forms and surrogates included).
KYV_API size_t Utf8Length(std::string_view text, size_t at);
// The escape of the UTF-8 character of `length` bytes at text[at] where it
// is a control a reader may act on, else null: a C1 control (U+0080 to
// U+009F: U+0085 begins a line, U+009B and U+009D a terminal's command) or
// a Unicode line break (U+2028, U+2029).
inline const char* ControlEscape(std::string_view text, size_t at, size_t length) {
  static constexpr auto kC1 = [] {
    std::array<std::array<char, 7>, 32> escapes{};
    constexpr char kDigits[] = "0123456789abcdef";
    for (size_t c = 0; c < escapes.size(); ++c)
      escapes[c] = {'\\', 'u', '0', '0', kDigits[8 + c / 16], kDigits[c % 16], '\0'};
    return escapes;
  }();
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[at + k]); };
  if (length == 2 && byte(0) == 0xC2 && byte(1) < 0xA0) return kC1[byte(1) - 0x80].data();
  if (length != 3 || byte(0) != 0xE2 || byte(1) != 0x80) return nullptr;
  return byte(2) == 0xA8 ? "\\u2028" : byte(2) == 0xA9 ? "\\u2029" : nullptr;
}
}  // namespace vq_rt
