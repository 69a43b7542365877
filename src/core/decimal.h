// Exact decimal numbers for grades, points, weights and percentages.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
// Addition, subtraction and multiplication are exact; division gives at most 28 significant
// digits with the last one rounded half to even (exact quotients keep their natural form:
// 17/8 = 2.125, 6.0/3 = 2.0). A double never enters or leaves this type.
class Decimal {
  public:
    Decimal();                    // 0
    Decimal(std::int64_t value);  // NOLINT(google-explicit-constructor): whole numbers mix freely

    // Plain ("-12.50", "3", ".5", "+1") or exponent notation ("1e2", "1.5E-3"); surrounding
    // white space is not allowed. Gives no value for anything else (also "NaN", "1,5", "").
    static std::optional<Decimal> parse(std::string_view text);

    // Plain notation with exactly the places the value carries: "2.0", "18.00", "2", "-0.5",
    // "100" for 1e2. Never exponent notation.
    std::string str() const;

    // Digits after the decimal point in str() (0 for whole numbers, also for 1e2).
    int places() const;

    // The value with exactly `places` digits after the point, rounded as asked.
    Decimal quantize(int places, Rounding rounding = Rounding::HalfUp) const;
    // The value rounded to a whole number (places 0).
    Decimal to_integral(Rounding rounding) const;

    bool is_zero() const;
    bool is_negative() const;  // strictly below zero
    Decimal abs() const;
    // The whole-number value; only for values that are whole and fit (asserts otherwise).
    std::int64_t to_int64() const;

    Decimal operator-() const;
    friend Decimal operator+(const Decimal& a, const Decimal& b);
    friend Decimal operator-(const Decimal& a, const Decimal& b);
    friend Decimal operator*(const Decimal& a, const Decimal& b);
    // Throws std::domain_error on division by zero.
    friend Decimal operator/(const Decimal& a, const Decimal& b);
    Decimal& operator+=(const Decimal& other);
    Decimal& operator-=(const Decimal& other);

    // Numeric comparison: 2.0 == 2, and -0 == 0.
    friend bool operator==(const Decimal& a, const Decimal& b);
    friend std::strong_ordering operator<=>(const Decimal& a, const Decimal& b);

    // Same digits and exponent (2.0 and 2 differ): for tests of the printed form.
    bool same_representation(const Decimal& other) const;

  private:
    // Coefficient as decimal digits without leading zeros ("0" for zero), kept as text so that
    // this header needs no big-integer library; arithmetic happens in decimal.cpp.
    bool m_negative = false;
    std::string m_digits = "0";
    int m_exponent = 0;

    friend struct DecimalAccess;
};

}  // namespace pennrix::core
