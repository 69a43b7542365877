// Text for the PDF standard fonts: UTF-8 turned into their WinAnsi (CP1252) bytes.
#pragma once

#include <string>
#include <string_view>

namespace pennrix::reports {

// Every character the standard fonts have keeps its glyph (umlauts, "Ø", "–", "·", "€");
// others lose their accents ("ř" → "r", "ł" → "l") or, when nothing is left, become "?".
// Control characters become spaces; bytes that are not UTF-8 become "?".
std::string to_winansi(std::string_view utf8);

}  // namespace pennrix::reports
