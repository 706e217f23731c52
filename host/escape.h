#pragma once
#include <string>
#include <string_view>

namespace vqhost {

// Text for one field of the text report, so that no value can start a line
// of its own, a terminal's command, or pass bytes that are not UTF-8: a
// backslash, control characters, the C1 controls, the Unicode line breaks
// and bytes outside UTF-8 are escaped (\\, \n, \t, \r, \x7f, \u0085,
// \u009b, \u2028, \u2029, \xNN); inside a quoted string (`quoted`) so is
// the quote.
void AppendText(std::string_view text, bool quoted, std::string& out);

// Whether both escapes leave the text as it is (the quotes of a JSON string
// aside): printable ASCII without a backslash or a quote.
bool Plain(std::string_view text);

// A JSON string literal, quotes included. Always valid UTF-8: a byte that
// is not part of a UTF-8 character is written as U+FFFD; the C1 controls
// and the Unicode line breaks are written as they are.
void AppendJson(std::string_view text, std::string& out);

// A file path in a message, quoted whole and escaped: cut short, a path
// may no longer say which file was meant.
std::string QuotedPath(const std::string& path);

}  // namespace vqhost
