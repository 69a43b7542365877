// Small text helpers: trimming, case, splitting.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pennrix::core {

// Removes ASCII white space (space, tab, CR, LF, VT, FF) at both ends.
std::string trim(std::string_view text);
// ASCII lower case; other bytes (UTF-8 sequences) stay as they are.
std::string ascii_lower(std::string_view text);
// Every character in lower case by its Unicode mapping ("Ärger" gives "ärger"); bytes that are
// no valid UTF-8 stay as they are. Comparing two results byte-wise compares code points.
std::string unicode_lower(std::string_view text);
std::vector<std::string> split(std::string_view text, char separator);
bool starts_with(std::string_view text, std::string_view prefix);
// The first `count` characters of UTF-8 text; a cut never splits a character's bytes.
std::string first_characters(std::string_view text, std::size_t count);
// Control characters (below 0x20, and DEL) as "\xNN", so that outside text (a request path)
// cannot start a new log line or send terminal escapes; other bytes stay as they are.
std::string escape_control_characters(std::string_view text);
// The text between two `quote` characters, every one inside written twice: as SQL quotes a
// name ('"') and a spreadsheet a sheet name ('\'').
std::string quoted(std::string_view text, char quote);
// quoted(text, '"'), as SQL quotes a name and FTS5 a phrase.
std::string double_quoted(std::string_view text);
// Appends the whole number in decimal digits.
void append_whole_number(std::string& out, std::int64_t value);

}  // namespace pennrix::core
