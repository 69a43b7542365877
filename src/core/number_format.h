// German display of decimals ("2,50") and the reading of numbers typed into forms.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/decimal.h"

namespace pennrix::core {

// The value with a decimal comma and exactly the places it carries: "2,50", "-0,5", "2", "100".
// No thousands separators; zero never prints a sign ("0,00").
std::string format_decimal_de(const Decimal& value);
// The same after rounding to `places` half away from zero: (2.125, 2) gives "2,13".
std::string format_decimal_de(const Decimal& value, int places);
// The shortest exact form with a decimal comma, without trailing zeros: 2.00 gives "2", 92.50
// gives "92,5", 0.25 gives "0,25", 100.00 gives "100".
std::string format_decimal_de_shortest(const Decimal& value);
// The plain text of a decimal (Decimal::str) without the zeros its places add: "19.50" gives
// "19.5", "2.00" gives "2", "100" stays "100". A part of `plain`.
std::string_view without_trailing_zeros(std::string_view plain);

// A number as typed into a form: white space around it is ignored; an optional sign, digits and
// at most one decimal separator, a comma or a point ("2,5", "2.5", ",5", "3,"). Gives no value
// for anything else: thousands separators ("1.000,5", "1 000"), exponents ("1e3"), empty text.
// The value keeps the places as typed: "2,50" gives 2.50.
std::optional<Decimal> parse_decimal_input(std::string_view text);

}  // namespace pennrix::core
