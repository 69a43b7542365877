// The Cookie request header: name=value pairs separated by ";".
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace pennrix::web {

// Pairs are trimmed; a value in double quotes loses them (backslash escapes inside are resolved).
// Garbage is skipped pair by pair: a piece without "=", a name that is not a token (empty, with
// blanks, separators or control characters), a value with control characters. Other programs on
// the same host share its cookies, so odd values (blanks, commas) are kept, not refused. When a
// name repeats, the first pair wins (the browser sends the cookie with the most specific path
// first).
std::map<std::string, std::string> parse_cookie_header(std::string_view header);

}  // namespace pennrix::web
