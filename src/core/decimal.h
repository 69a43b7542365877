// Exact decimal numbers for grades, points, weights and percentages.
#pragma once

#include <compare>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

namespace pennrix::core {

enum class Rounding {
    HalfUp,    // ties away from zero: 2.125 -> 2.13, -2.125 -> -2.13
    HalfEven,  // ties to the even digit
    Ceiling,   // toward positive infinity
    Floor,     // toward negative infinity
    Down,      // toward zero
};

// A decimal value = sign × coefficient × 10^exponent. The exponent is kept, so "2.0" and "2" are
// equal numbers but print differently; that is how a value carries the places of its field.
// Addition, subtraction and multiplication are exact (the result has the smaller exponent of the
// two for + and −, their sum for ×); division gives at most 28 significant digits with the last
// one rounded half to even (exact quotients keep their natural form: 17/8 = 2.125, 6.0/3 = 2.0).
// Zero never carries a sign: -0.001 rounded to two places is 0.00 and prints "0.00", not "-0.00".
// A double never enters or leaves this type.
class Decimal {
  public:
    // Significant digits of a quotient.
    static constexpr int DIVISION_PRECISION = 28;
    // parse() refuses more significant digits or a larger exponent than these: such text is
    // garbage for a grade book, and refusing it keeps every later operation small.
    static constexpr int MAX_PARSE_DIGITS = 1000;
    static constexpr int MAX_PARSE_EXPONENT = 10000;

    Decimal();                    // 0
    Decimal(std::int64_t value);  // NOLINT(google-explicit-constructor): whole numbers mix freely
    template <std::floating_point T>
    Decimal(T) = delete;  // a binary fraction is never exact: parse the text instead
    Decimal(const Decimal& other);
    Decimal(Decimal&& other) noexcept;
    Decimal& operator=(const Decimal& other);
    Decimal& operator=(Decimal&& other) noexcept;
    ~Decimal();

    // Plain ("-12.50", "3", ".5", "5.", "+1") or exponent notation ("1e2", "1.5E-3"); surrounding
    // white space is not allowed. Gives no value for anything else (also "NaN", "Infinity", "1,5",
    // "1_000", ""), and for more than MAX_PARSE_DIGITS significant digits or an exponent beyond
    // ±MAX_PARSE_EXPONENT. Keeps the written form: "18.00" stays "18.00".
    static std::optional<Decimal> parse(std::string_view text);
    // coefficient × 10^-places with exactly those places: scaled(1250, 2) is 12.50. `places` lies
    // within 0..18.
    static Decimal scaled(std::int64_t coefficient, int places);

    // Plain notation with exactly the places the value carries: "2.0", "18.00", "2", "-0.5",
    // "0.001", "100" for 1e2. Never exponent notation, never "-0".
    std::string str() const;

    // Digits after the decimal point in str() (0 for whole numbers, also for 1e2).
    int places() const;
    // The exponent as kept: -2 for "18.00", 2 for "1e2".
    int exponent() const;
    // Digits of the coefficient: 4 for "18.00", 1 for "0.5", 1 for "1e2", 1 for zero.
    int digit_count() const;
    // The coefficient with its sign (the value is coefficient × 10^exponent()) when it fits 64
    // bits, for exact sums of many small values without big-integer arithmetic.
    std::optional<std::int64_t> small_coefficient() const;

    // The value with exactly `places` digits after the point, rounded as asked (negative places
    // round to tens, hundreds, ...).
    Decimal quantize(int places, Rounding rounding = Rounding::HalfUp) const;
    // The value rounded to a whole number: places 0, or unchanged when it has none ("1e2").
    Decimal to_integral(Rounding rounding) const;

    bool is_zero() const;
    bool is_negative() const;  // strictly below zero
    bool is_whole() const;     // no fractional part: 2.00 is whole, 2.50 is not
    Decimal abs() const;
    // The whole-number value. Only for values that are whole and fit: anything else is a
    // programmer mistake and throws std::logic_error.
    std::int64_t to_int64() const;

    Decimal operator-() const;
    friend Decimal operator+(const Decimal& a, const Decimal& b);
    friend Decimal operator-(const Decimal& a, const Decimal& b);
    friend Decimal operator*(const Decimal& a, const Decimal& b);
    // Throws std::domain_error on division by zero (also 0/0).
    friend Decimal operator/(const Decimal& a, const Decimal& b);
    Decimal& operator+=(const Decimal& other);
    Decimal& operator-=(const Decimal& other);
    Decimal& operator*=(const Decimal& other);
    Decimal& operator/=(const Decimal& other);

    // Numeric comparison: 2.0 == 2.
    friend bool operator==(const Decimal& a, const Decimal& b);
    friend std::strong_ordering operator<=>(const Decimal& a, const Decimal& b);

    // Same digits and exponent (2.0 and 2 differ): for tests of the printed form.
    bool same_representation(const Decimal& other) const;

  private:
    // The coefficient's magnitude is a big integer that lives in this buffer; only decimal.cpp
    // knows its type (and checks that it fits), so this header needs no big-integer library
    // and a copy costs no heap allocation for the usual sizes.
    alignas(16) std::byte m_coefficient[32];
    int m_exponent = 0;
    bool m_negative = false;  // never set for zero

    friend struct DecimalAccess;
};

// Writes str(); lets test frameworks print values.
std::ostream& operator<<(std::ostream& out, const Decimal& value);

}  // namespace pennrix::core
