/*
 * Counts and cuts UTF-8 text by skipping continuation bytes, so that only the byte starting a
 * character counts.
 */
#include "records/detail/utf8.h"

namespace pennrix::records::detail {

namespace {
bool is_continuation_byte(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}
}  // namespace

std::size_t utf8_length(std::string_view text) {
    std::size_t characters = 0;
    for (char byte : text) {
        if (!is_continuation_byte(byte))
            ++characters;
    }
    return characters;
}

std::string utf8_prefix(std::string_view text, std::size_t max_characters) {
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (is_continuation_byte(text[i]))
            continue;
        // Checked at the next character's first byte, so the last kept one stays whole: "aäb" cut
        // to 2 ends before byte 3.
        if (characters == max_characters)
            return std::string(text.substr(0, i));
        ++characters;
    }
    return std::string(text);
}

}  // namespace pennrix::records::detail
