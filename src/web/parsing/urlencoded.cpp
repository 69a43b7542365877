/*
 * Turns a urlencoded string into form fields in one pass. The raw text is cut at "&" and each
 * piece at its first "=", and only then are both halves percent-decoded and brought to valid
 * UTF-8. This order keeps an encoded separator inside a value: "a=1%262" gives "a" the value
 * "1&2". A broken limit returns an error and drops the pairs collected so far.
 */
#include "web/parsing/urlencoded.h"

#include <optional>

namespace pennrix::web {

namespace {

std::optional<int> hex_value(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return std::nullopt;
}

// Length of the valid UTF-8 sequence at the start of text, or 0 when it is not one.
std::size_t utf8_sequence_length(std::string_view text) {
    // Reads through unsigned char, because a plain char may be signed and bytes from 0x80 up would
    // then compare as negative. The text must not be empty, as the lead byte is read without a
    // check.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80)
        return 1;
    std::size_t length = 0;
    // Bounds of the second byte; a few lead bytes narrow them below, while later bytes accept the
    // full 0x80 to 0xBF.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    // 0xC0 and 0xC1 are left out because they could only start overlong forms.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;  // overlong
        if (lead == 0xED)
            high = 0x9F;  // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;  // overlong
        if (lead == 0xF4)
            high = 0x8F;  // above U+10FFFF
    } else {
        return 0;
    }
    if (text.size() < length)
        return 0;
    if (byte(1) < low || byte(1) > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xBF)
            return 0;
    }
    return length;
}

}  // namespace

std::string percent_decode(std::string_view text, bool plus_as_space) {
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+' && plus_as_space) {
            decoded += ' ';
            continue;
        }
        // Both digits must exist, so in "%4" the "%" falls through and is copied literally.
        if (c == '%' && i + 2 < text.size()) {
            auto high = hex_value(text[i + 1]);
            auto low = hex_value(text[i + 2]);
            if (high && low) {
                decoded += static_cast<char>(*high * 16 + *low);
                i += 2;
                continue;
            }
        }
        decoded += c;
    }
    return decoded;
}

std::string replace_invalid_utf8(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t length = utf8_sequence_length(text.substr(i));
        if (length == 0) {
            result += "\xEF\xBF\xBD";
            // Advances one byte only, so a valid character after a broken sequence survives: E2 82
            // 41 becomes two replacement characters and "A".
            ++i;
            continue;
        }
        result.append(text.substr(i, length));
        i += length;
    }
    return result;
}

ParseResult<FormData> parse_urlencoded(std::string_view text, const ParseLimits& limits) {
    if (text.size() > limits.max_memory_bytes) {
        return ParseError{ParseErrorKind::TooLarge, "urlencoded body above the size limit"};
    }
    FormData form;
    std::size_t start = 0;
    // A piece that ends the text sets start to size + 1, which ends the loop; empty text makes one
    // round with an empty piece.
    while (start <= text.size()) {
        std::size_t end = text.find('&', start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view piece = text.substr(start, end - start);
        start = end + 1;
        if (piece.empty())
            continue;
        if (form.size() == limits.max_fields) {
            return ParseError{ParseErrorKind::TooManyFields, "too many form fields"};
        }
        const std::size_t equals = piece.find('=');
        const std::string_view name = piece.substr(0, equals);
        const std::string_view value =
            equals == std::string_view::npos ? std::string_view{} : piece.substr(equals + 1);
        // Decoding comes first because escapes carry single bytes: "%C3%A4" is valid UTF-8 only
        // once both are joined.
        form.add(replace_invalid_utf8(percent_decode(name, true)),
                 replace_invalid_utf8(percent_decode(value, true)));
    }
    return form;
}

}  // namespace pennrix::web
