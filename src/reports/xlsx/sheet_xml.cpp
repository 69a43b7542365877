#include "reports/xlsx/sheet_xml.h"

#include <algorithm>

#include "core/number_format.h"

namespace pennrix::reports::xlsx {

namespace {

bool is_continuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// Bytes of the UTF-8 character at `at` that XML may hold, or 0 for a byte to drop.
std::size_t xml_character_length(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) {
        return at + i < text.size() ? static_cast<unsigned char>(text[at + i]) : 0;
    };
    const unsigned char lead = byte(0);
    if (lead >= 0xC2 && lead <= 0xDF)
        return is_continuation(byte(1)) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        const unsigned char second = byte(1);
        const bool valid = is_continuation(second) && is_continuation(byte(2)) &&
                           (lead != 0xE0 || second >= 0xA0) &&  // no overlong form
                           (lead != 0xED || second < 0xA0);     // no surrogate
        const bool non_character = lead == 0xEF && second == 0xBF && byte(2) >= 0xBE;
        return valid && !non_character ? 3 : 0;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        const unsigned char second = byte(1);
        const bool valid = is_continuation(second) && is_continuation(byte(2)) &&
                           is_continuation(byte(3)) && (lead != 0xF0 || second >= 0x90) &&
                           (lead != 0xF4 || second < 0x90);  // at most U+10FFFF
        return valid ? 4 : 0;
    }
    return 0;
}

// Printable ASCII that goes into the XML as it is.
bool is_plain(unsigned char c, bool in_attribute) {
    return c >= 0x20 && c < 0x80 && c != '&' && c != '<' && c != '>' && (c != '"' || !in_attribute);
}

std::size_t append_xml(std::string& out, std::string_view text, bool in_attribute) {
    std::size_t characters = 0;
    std::size_t at = 0;
    while (at < text.size() && characters < MAX_TEXT) {
        std::size_t run = at;
        const std::size_t run_limit = std::min(text.size(), at + (MAX_TEXT - characters));
        while (run < run_limit && is_plain(static_cast<unsigned char>(text[run]), in_attribute))
            ++run;
        out.append(text.data() + at, run - at);
        characters += run - at;
        at = run;
        if (at == text.size() || characters == MAX_TEXT)
            break;
        const auto c = static_cast<unsigned char>(text[at]);
        if (c < 0x80) {
            ++at;
            switch (c) {
                case '&':
                    out += "&amp;";
                    break;
                case '<':
                    out += "&lt;";
                    break;
                case '>':
                    out += "&gt;";
                    break;
                case '"':
                    out += "&quot;";
                    break;
                case '\t':
                case '\n':
                case '\r':
                    out += static_cast<char>(c);
                    break;
                default:
                    continue;  // a control character
            }
            ++characters;
            continue;
        }
        const std::size_t length = xml_character_length(text, at);
        if (length == 0) {
            ++at;
            continue;
        }
        out.append(text.data() + at, length);
        at += length;
        ++characters;
    }
    return characters;
}

}  // namespace

std::string column_letters(std::size_t column) {
    std::string letters;
    for (std::size_t rest = column + 1; rest > 0; rest = (rest - 1) / 26)
        letters.insert(letters.begin(), static_cast<char>('A' + (rest - 1) % 26));
    return letters;
}

std::size_t append_xml_text(std::string& out, std::string_view text) {
    return append_xml(out, text, false);
}

void append_xml_attribute(std::string& out, std::string_view text) {
    append_xml(out, text, true);
}

std::size_t append_number(std::string& out, const core::Decimal& value) {
    const std::string plain = value.str();
    out += core::without_trailing_zeros(plain);
    return plain.size();
}

std::optional<std::int64_t> date_serial(const core::Date& date) {
    static constexpr core::Date FIRST_TRUE_DAY{1900, 3, 1};
    if (date < FIRST_TRUE_DAY)
        return std::nullopt;
    return core::Date{1899, 12, 30}.days_until(date);
}

}  // namespace pennrix::reports::xlsx
