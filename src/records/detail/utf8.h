// Internal: counting and cutting UTF-8 text by characters (code points).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pennrix::records::detail {

std::size_t utf8_length(std::string_view text);
// The first `max_characters` characters; never cuts inside a character's byte sequence.
std::string utf8_prefix(std::string_view text, std::size_t max_characters);

}  // namespace pennrix::records::detail
