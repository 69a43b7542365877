/*
 * Converts text in one forward pass, code point by code point. Each one is tried as a single
 * CP1252 byte first, then as a letter from a short fixed list, then as its decomposition without
 * marks; "?" is the last resort. The decomposed pieces go through the same byte lookup as the
 * original character.
 */
#include "reports/pdf/winansi.h"

#include <utf8proc.h>

#include <array>
#include <cstdlib>
#include <optional>

namespace pennrix::reports {

namespace {

// The code points of CP1252's bytes 0x80 to 0x9F; 0 where the byte is unassigned.
constexpr std::array<char32_t, 32> HIGH_CONTROL_RANGE = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Outside 0x80 to 0x9F a CP1252 byte equals its code point, so a cast is enough there. The rest is
// searched in the table, whose index plus 0x80 is the byte: U+2013 stands at index 22 and gives
// 0x96.
std::optional<char> winansi_byte(char32_t cp) {
    if (cp < 0x20 || cp == 0x7F)
        return ' ';
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF))
        return static_cast<char>(cp);
    for (std::size_t i = 0; i < HIGH_CONTROL_RANGE.size(); ++i) {
        if (HIGH_CONTROL_RANGE[i] == cp && cp != 0)
            return static_cast<char>(0x80 + i);
    }
    return std::nullopt;
}

// Letters whose base letter is no decomposition of theirs.
std::optional<char> plain_letter(char32_t cp) {
    switch (cp) {
        case 0x0141:  // Ł
            return 'L';
        case 0x0142:  // ł
            return 'l';
        case 0x0131:  // ı
            return 'i';
        case 0x0110:  // Đ
            return 'D';
        case 0x0111:  // đ
            return 'd';
        case 0x0127:  // ħ
            return 'h';
        default:
            return std::nullopt;
    }
}

// The character without its accents, as far as the standard fonts have what is left.
std::string transliterated(char32_t cp) {
    if (auto letter = plain_letter(cp))
        return std::string(1, *letter);
    utf8proc_int32_t decomposed[8];
    int options = UTF8PROC_DECOMPOSE | UTF8PROC_COMPAT | UTF8PROC_STRIPMARK;
    // The count can exceed the buffer, as utf8proc reports the length it would need; the check
    // below then skips the unfilled slots and the result is "?". A combining mark on its own is
    // stripped to nothing and ends the same way.
    utf8proc_ssize_t count =
        utf8proc_decompose_char(static_cast<utf8proc_int32_t>(cp), decomposed, 8,
                                static_cast<utf8proc_option_t>(options), nullptr);
    std::string out;
    if (count > 0 && count <= 8) {
        for (utf8proc_ssize_t i = 0; i < count; ++i) {
            auto byte = winansi_byte(static_cast<char32_t>(decomposed[i]));
            // One piece without a byte turns the whole character into a single "?", so no partial
            // rest is printed. When all pieces fit, one character may become several: the ligature
            // "ﬁ" gives "fi".
            if (!byte)
                return "?";
            out += *byte;
        }
    }
    return out.empty() ? "?" : out;
}

}  // namespace

std::string to_winansi(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(utf8.data());
    auto remaining = static_cast<utf8proc_ssize_t>(utf8.size());
    while (remaining > 0) {
        utf8proc_int32_t cp = 0;
        utf8proc_ssize_t length = utf8proc_iterate(bytes, remaining, &cp);
        if (length <= 0) {
            out += '?';
            // Skipping just one byte keeps the loop moving and lets the next byte be read afresh:
            // FF 41 gives "?A".
            length = 1;
        } else if (auto byte = winansi_byte(static_cast<char32_t>(cp))) {
            out += *byte;
        } else {
            out += transliterated(static_cast<char32_t>(cp));
        }
        bytes += length;
        remaining -= length;
    }
    return out;
}

}  // namespace pennrix::reports
