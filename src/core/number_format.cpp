#include "core/number_format.h"

#include <algorithm>

#include "core/text.h"

namespace pennrix::core {

std::string format_decimal_de(const Decimal& value) {
    std::string text = value.str();
    std::replace(text.begin(), text.end(), '.', ',');
    return text;
}

std::string format_decimal_de(const Decimal& value, int places) {
    return format_decimal_de(value.quantize(places, Rounding::HalfUp));
}

std::string format_decimal_de_shortest(const Decimal& value) {
    const std::string plain = value.str();
    std::string text(without_trailing_zeros(plain));
    std::replace(text.begin(), text.end(), '.', ',');
    return text;
}

std::string_view without_trailing_zeros(std::string_view plain) {
    if (plain.find('.') == std::string_view::npos)
        return plain;
    plain.remove_suffix(plain.size() - (plain.find_last_not_of('0') + 1));
    if (plain.ends_with('.'))
        plain.remove_suffix(1);
    return plain;
}

std::optional<Decimal> parse_decimal_input(std::string_view text) {
    std::string number = trim(text);
    std::size_t pos = 0;
    if (!number.empty() && (number[0] == '+' || number[0] == '-'))
        pos = 1;
    bool seen_separator = false;
    bool seen_digit = false;
    for (; pos < number.size(); ++pos) {
        // A reference, so a comma is rewritten in place to the point that Decimal::parse expects.
        char& c = number[pos];
        if (c >= '0' && c <= '9') {
            seen_digit = true;
        } else if ((c == ',' || c == '.') && !seen_separator) {
            seen_separator = true;
            c = '.';
        } else {
            return std::nullopt;
        }
    }
    if (!seen_digit)
        return std::nullopt;
    // Decimal::parse refuses what is too long to be a number of this grade book.
    return Decimal::parse(number);
}

}  // namespace pennrix::core
