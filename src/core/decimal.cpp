#include "core/decimal.h"

#include <algorithm>
#include <array>
#include <bit>
#include <boost/multiprecision/cpp_int.hpp>
#include <limits>
#include <new>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace pennrix::core {

namespace {

using BigInt = boost::multiprecision::cpp_int;

// Results whose exponent leaves this range are refused; parsed values stay far inside it, so
// only a runaway loop of multiplications can get here.
constexpr std::int64_t MAX_EXPONENT = 100'000'000;

// 10^n. The powers that division and rounding use all the time come from a table, uncopied.
class PowerOfTen {
  public:
    explicit PowerOfTen(std::int64_t n) {
        static constexpr int TABLE_SIZE = 80;
        static const std::array<BigInt, TABLE_SIZE> table = [] {
            std::array<BigInt, TABLE_SIZE> powers;
            powers[0] = 1;
            for (int i = 1; i < TABLE_SIZE; ++i)
                powers[i] = powers[i - 1] * 10;
            return powers;
        }();
        if (n < TABLE_SIZE) {
            m_value = &table[static_cast<std::size_t>(n)];
        } else {
            m_computed = boost::multiprecision::pow(BigInt(10), static_cast<unsigned>(n));
        }
    }
    const BigInt& value() const { return m_value != nullptr ? *m_value : m_computed; }

  private:
    const BigInt* m_value = nullptr;
    BigInt m_computed;
};

// Grade book values are small: their coefficients fit into 128 bits, where division and
// rounding are a few machine instructions instead of a big-integer loop. The big-integer path
// stays for everything else and both give the same digits.
using Wide = unsigned __int128;

// 10^0 … 10^38, every power of ten below 2^128.
constexpr int WIDE_POWERS = 39;
constexpr std::array<Wide, WIDE_POWERS> WIDE_POWER_OF_TEN = [] {
    std::array<Wide, WIDE_POWERS> powers{};
    powers[0] = 1;
    for (int i = 1; i < WIDE_POWERS; ++i)
        powers[static_cast<std::size_t>(i)] = powers[static_cast<std::size_t>(i - 1)] * 10;
    return powers;
}();

Wide wide_power_of_ten(std::int64_t n) {
    return WIDE_POWER_OF_TEN[static_cast<std::size_t>(n)];
}

// Decimal digits of a 128-bit number (1 for zero): bits × log10(2) (1233 / 4096, just below it)
// gives the digit count or one less, and one comparison decides.
int count_digits(Wide value) {
    if (value == 0)
        return 1;
    const auto high = static_cast<std::uint64_t>(value >> 64);
    const int bits = high != 0 ? 128 - std::countl_zero(high)
                               : 64 - std::countl_zero(static_cast<std::uint64_t>(value));
    const int estimate = (bits * 1233) >> 12;
    return estimate + (value >= WIDE_POWER_OF_TEN[static_cast<std::size_t>(estimate)] ? 1 : 0);
}

// The non-negative `value` as a 128-bit number, when it fits.
std::optional<Wide> to_wide(const BigInt& value) {
    const auto& backend = value.backend();
    static_assert(sizeof(*backend.limbs()) == sizeof(std::uint64_t));
    if (backend.size() > 2)
        return std::nullopt;
    const auto* limbs = backend.limbs();
    Wide wide = limbs[0];
    if (backend.size() == 2)
        wide |= static_cast<Wide>(limbs[1]) << 64;
    return wide;
}

// value % 10 without a 128-bit division: 2^64 leaves 6 when divided by 10.
unsigned last_digit(Wide value) {
    const auto high = static_cast<std::uint64_t>(value >> 64);
    const auto low = static_cast<std::uint64_t>(value);
    return static_cast<unsigned>((high % 10 * 6 + low % 10) % 10);
}

BigInt from_wide(Wide value) {
    if ((value >> 64) == 0)
        return BigInt(static_cast<std::uint64_t>(value));
    BigInt big = static_cast<std::uint64_t>(value >> 64);
    big <<= 64;
    big |= static_cast<std::uint64_t>(value);
    return big;
}

// Decimal digits of a non-negative integer (1 for zero).
std::int64_t count_digits(const BigInt& value) {
    if (auto wide = to_wide(value))
        return count_digits(*wide);
    const std::int64_t bits = static_cast<std::int64_t>(boost::multiprecision::msb(value)) + 1;
    // 2^(bits-1) <= value < 2^bits: estimate from log10(2), then correct by comparison.
    std::int64_t digits = (bits - 1) * 30103 / 100000 + 1;
    while (digits > 1 && value < PowerOfTen(digits - 1).value())
        --digits;
    while (value >= PowerOfTen(digits).value())
        ++digits;
    return digits;
}

// Whether the dropped part `remainder` of `unit` moves the kept part away from zero.
template <class Number>
bool rounds_away(bool negative, const Number& kept, const Number& remainder, const Number& unit,
                 bool beyond, Rounding rounding) {
    switch (rounding) {
        case Rounding::Down:
            return false;
        case Rounding::Ceiling:
            return !negative;
        case Rounding::Floor:
            return negative;
        case Rounding::HalfUp:
        case Rounding::HalfEven: {
            if (beyond)
                return false;
            // remainder < unit, so comparing remainder with unit - remainder cannot overflow.
            const Number rest = unit - remainder;
            if (remainder != rest)
                return remainder > rest;
            return rounding == Rounding::HalfUp || (kept % 2) != 0;
        }
    }
    return false;
}

// round_off (below) of a coefficient that fits into 128 bits.
Wide round_off(bool negative, Wide coefficient, std::int64_t count, Rounding rounding) {
    if (count <= 0 || coefficient == 0)
        return coefficient;
    const bool beyond = count > count_digits(coefficient);
    if (beyond) {
        // Everything is dropped and the dropped part is below half a unit.
        const Wide zero = 0;
        return rounds_away(negative, zero, coefficient, coefficient, true, rounding) ? 1 : 0;
    }
    const Wide unit = wide_power_of_ten(count);
    Wide quotient = coefficient / unit;
    const Wide remainder = coefficient - quotient * unit;  // one division, not two
    if (remainder != 0 && rounds_away(negative, quotient, remainder, unit, false, rounding))
        ++quotient;
    return quotient;
}

// Removes the last `count` digits of the magnitude `coefficient` of a number with the given
// sign, rounding as asked.
BigInt round_off(bool negative, const BigInt& coefficient, std::int64_t count, Rounding rounding) {
    if (count <= 0)
        return coefficient;
    if (coefficient.is_zero())
        return coefficient;
    if (count < WIDE_POWERS) {
        if (auto wide = to_wide(coefficient))
            return from_wide(round_off(negative, *wide, count, rounding));
    }
    BigInt quotient;
    BigInt remainder;
    const bool beyond = count > count_digits(coefficient);
    if (beyond) {
        // Everything is dropped and the dropped part is below half a unit.
        remainder = coefficient;
    } else {
        boost::multiprecision::divide_qr(coefficient, PowerOfTen(count).value(), quotient,
                                         remainder);
    }
    if (remainder.is_zero())
        return quotient;
    if (rounds_away(negative, quotient, remainder, beyond ? remainder : PowerOfTen(count).value(),
                    beyond, rounding))
        ++quotient;
    return quotient;
}

}  // namespace

// The one place that knows how the coefficient is stored.
struct DecimalAccess {
    static_assert(sizeof(BigInt) <= sizeof(Decimal::m_coefficient));
    static_assert(alignof(BigInt) <= alignof(Decimal));

    static BigInt& coefficient(Decimal& value) {
        return *std::launder(reinterpret_cast<BigInt*>(value.m_coefficient));
    }
    static const BigInt& coefficient(const Decimal& value) {
        return *std::launder(reinterpret_cast<const BigInt*>(value.m_coefficient));
    }
    static std::int64_t exponent(const Decimal& value) { return value.m_exponent; }
    static bool negative(const Decimal& value) { return value.m_negative; }

    // sign × coefficient × 10^exponent; zero comes out without a sign.
    static Decimal make(bool negative, BigInt coefficient, std::int64_t exponent) {
        if (exponent > MAX_EXPONENT || exponent < -MAX_EXPONENT) {
            throw std::overflow_error("decimal exponent out of range");
        }
        Decimal result;
        result.m_negative = negative && !coefficient.is_zero();
        result.m_exponent = static_cast<int>(exponent);
        DecimalAccess::coefficient(result) = std::move(coefficient);
        return result;
    }

    // Coefficient and exponent rounded to at most `precision` significant digits, half even;
    // the coefficient a big integer or one that fits into 128 bits.
    template <class Coefficient>
    static Decimal make_rounded(bool negative, Coefficient coefficient, std::int64_t exponent,
                                int precision) {
        const std::int64_t excess = count_digits(coefficient) - precision;
        if (excess > 0) {
            coefficient = round_off(negative, coefficient, excess, Rounding::HalfEven);
            exponent += excess;
            if (count_digits(coefficient) > precision) {  // 999…95 rounded up to 1000…0
                coefficient /= 10;
                ++exponent;
            }
        }
        if constexpr (std::is_same_v<Coefficient, Wide>)
            return make(negative, from_wide(coefficient), exponent);
        else
            return make(negative, std::move(coefficient), exponent);
    }

    // The division's quotient digits (sticky last digit or trailing zeros stripped, as divide()
    // makes them) when both operands and the scaled dividend fit into 128 bits; `exp` follows.
    static std::optional<Wide> divide_wide(const Decimal& a, const Decimal& b, std::int64_t shift,
                                           std::int64_t& exp, std::int64_t ideal) {
        auto dividend = to_wide(coefficient(a));
        auto divisor = to_wide(coefficient(b));
        if (!dividend || !divisor)
            return std::nullopt;
        // The scaled operand must stay below 10^38.
        if (shift >= 0) {
            // A quotient that is exact at the ideal exponent (the usual average) is what scaling,
            // dividing and stripping the trailing zeros again would give, without the stripping.
            const Wide whole = *dividend / *divisor;
            if (whole * *divisor == *dividend) {
                exp = ideal;
                return whole;
            }
            if (count_digits(*dividend) + shift >= WIDE_POWERS)
                return std::nullopt;
            *dividend *= wide_power_of_ten(shift);
        } else {
            if (count_digits(*divisor) - shift >= WIDE_POWERS)
                return std::nullopt;
            *divisor *= wide_power_of_ten(-shift);
        }
        Wide quotient = *dividend / *divisor;
        if (*dividend - quotient * *divisor != 0) {
            if (last_digit(quotient) % 5 == 0)
                ++quotient;
        } else {
            while (exp < ideal && last_digit(quotient) == 0) {
                quotient /= 10;
                ++exp;
            }
        }
        return quotient;
    }

    // The magnitudes of a and b scaled to the smaller of their exponents.
    static std::pair<BigInt, BigInt> aligned(const Decimal& a, const Decimal& b) {
        const std::int64_t ea = exponent(a);
        const std::int64_t eb = exponent(b);
        if (ea == eb)
            return {coefficient(a), coefficient(b)};
        if (ea > eb)
            return {coefficient(a) * PowerOfTen(ea - eb).value(), coefficient(b)};
        return {coefficient(a), coefficient(b) * PowerOfTen(eb - ea).value()};
    }

    // a and b scaled to the smaller of their exponents, when both fit into 128 bits that way.
    static std::optional<std::pair<Wide, Wide>> aligned_wide(const Decimal& a, const Decimal& b) {
        auto ca = to_wide(coefficient(a));
        auto cb = to_wide(coefficient(b));
        if (!ca || !cb)
            return std::nullopt;
        const std::int64_t ea = exponent(a);
        const std::int64_t eb = exponent(b);
        Wide& scaled = ea > eb ? *ca : *cb;
        const std::int64_t shift = ea > eb ? ea - eb : eb - ea;
        if (count_digits(*ca) >= WIDE_POWERS - 1 || count_digits(*cb) >= WIDE_POWERS - 1 ||
            count_digits(scaled) + shift >= WIDE_POWERS - 1)
            return std::nullopt;
        scaled *= wide_power_of_ten(shift);
        return std::pair{*ca, *cb};  // both below 10^37: their sum fits as well
    }

    static Decimal add(const Decimal& a, const Decimal& b, bool negate_b) {
        const bool neg_a = negative(a);
        const bool neg_b = negative(b) != negate_b;
        const std::int64_t exp = std::min(exponent(a), exponent(b));
        if (auto wide = aligned_wide(a, b)) {
            const auto [ca, cb] = *wide;
            if (neg_a == neg_b)
                return make(neg_a, from_wide(ca + cb), exp);
            if (ca >= cb)
                return make(neg_a, from_wide(ca - cb), exp);
            return make(neg_b, from_wide(cb - ca), exp);
        }
        auto [ca, cb] = aligned(a, b);
        if (neg_a == neg_b)
            return make(neg_a, ca + cb, exp);
        if (ca >= cb)
            return make(neg_a, ca - cb, exp);
        return make(neg_b, cb - ca, exp);
    }

    static Decimal multiply(const Decimal& a, const Decimal& b) {
        const bool negative = a.m_negative != b.m_negative;
        const std::int64_t exp = std::int64_t{exponent(a)} + exponent(b);
        auto ca = to_wide(coefficient(a));
        auto cb = to_wide(coefficient(b));
        // Below 10^19 each, the product stays below 10^38.
        if (ca && cb && count_digits(*ca) + count_digits(*cb) < WIDE_POWERS)
            return make(negative, from_wide(*ca * *cb), exp);
        return make(negative, coefficient(a) * coefficient(b), exp);
    }

    static std::strong_ordering compare_magnitude(const Decimal& a, const Decimal& b) {
        if (a.is_zero() || b.is_zero())
            return !a.is_zero() <=> !b.is_zero();
        // The position of the leading digit decides unless it is the same.
        const std::int64_t lead_a = count_digits(coefficient(a)) + exponent(a);
        const std::int64_t lead_b = count_digits(coefficient(b)) + exponent(b);
        if (lead_a != lead_b)
            return lead_a <=> lead_b;
        if (auto wide = aligned_wide(a, b))
            return wide->first <=> wide->second;
        const auto [ca, cb] = aligned(a, b);
        return ca.compare(cb) <=> 0;
    }

    // The quotient as Python's decimal computes it with 28 digits of precision: enough digits
    // plus a sticky digit for an inexact quotient, the ideal exponent for an exact one.
    static Decimal divide(const Decimal& a, const Decimal& b) {
        if (b.is_zero())
            throw std::domain_error("division by zero");
        const bool negative = a.m_negative != b.m_negative;
        const std::int64_t ideal = exponent(a) - exponent(b);
        if (a.is_zero())
            return make(false, BigInt(0), ideal);
        const std::int64_t shift = count_digits(coefficient(b)) - count_digits(coefficient(a)) +
                                   Decimal::DIVISION_PRECISION + 1;
        std::int64_t exp = ideal - shift;
        if (auto quotient = divide_wide(a, b, shift, exp, ideal))
            return make_rounded(negative, *quotient, exp, Decimal::DIVISION_PRECISION);
        BigInt quotient;
        BigInt remainder;
        if (shift >= 0) {
            divide_qr(coefficient(a) * PowerOfTen(shift).value(), coefficient(b), quotient,
                      remainder);
        } else {
            divide_qr(coefficient(a), coefficient(b) * PowerOfTen(-shift).value(), quotient,
                      remainder);
        }
        if (!remainder.is_zero()) {
            // A last digit of 0 or 5 would look like an exact half or whole; 1 or 6 rounds the
            // same way the true, longer quotient does.
            if (static_cast<unsigned>(quotient % 5) == 0)
                ++quotient;
        } else {
            while (exp < ideal && static_cast<unsigned>(quotient % 10) == 0) {
                quotient /= 10;
                ++exp;
            }
        }
        return make_rounded(negative, std::move(quotient), exp, Decimal::DIVISION_PRECISION);
    }
};

Decimal::Decimal() {
    new (m_coefficient) BigInt();
}

Decimal::Decimal(std::int64_t value) : m_negative(value < 0) {
    // The magnitude of INT64_MIN does not fit into int64_t; it does into uint64_t.
    const std::uint64_t magnitude = value < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(value)
                                              : static_cast<std::uint64_t>(value);
    new (m_coefficient) BigInt(magnitude);
}

Decimal::Decimal(const Decimal& other)
    : m_exponent(other.m_exponent), m_negative(other.m_negative) {
    new (m_coefficient) BigInt(DecimalAccess::coefficient(other));
}

Decimal::Decimal(Decimal&& other) noexcept
    : m_exponent(other.m_exponent), m_negative(other.m_negative) {
    new (m_coefficient) BigInt(std::move(DecimalAccess::coefficient(other)));
}

Decimal& Decimal::operator=(const Decimal& other) {
    if (this == &other)
        return *this;
    DecimalAccess::coefficient(*this) = DecimalAccess::coefficient(other);
    m_exponent = other.m_exponent;
    m_negative = other.m_negative;
    return *this;
}

Decimal& Decimal::operator=(Decimal&& other) noexcept {
    DecimalAccess::coefficient(*this) = std::move(DecimalAccess::coefficient(other));
    m_exponent = other.m_exponent;
    m_negative = other.m_negative;
    return *this;
}

Decimal::~Decimal() {
    DecimalAccess::coefficient(*this).~BigInt();
}

Decimal Decimal::scaled(std::int64_t coefficient, int places) {
    if (places < 0 || places > 18)
        throw std::logic_error("Decimal::scaled: places out of range");
    Decimal result(coefficient);
    result.m_exponent = -places;
    return result;
}

std::optional<Decimal> Decimal::parse(std::string_view text) {
    std::size_t pos = 0;
    const auto is_digit = [&](std::size_t i) {
        return i < text.size() && text[i] >= '0' && text[i] <= '9';
    };
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    // The digits of the coefficient without the point, leading zeros left out.
    std::string digits;
    std::int64_t fraction_digits = 0;
    bool any_digit = false;
    bool seen_point = false;
    for (; pos < text.size(); ++pos) {
        const char c = text[pos];
        if (c == '.' && !seen_point) {
            seen_point = true;
            continue;
        }
        if (!is_digit(pos))
            break;
        any_digit = true;
        if (seen_point)
            ++fraction_digits;
        if (digits.empty() && c == '0')
            continue;
        if (static_cast<int>(digits.size()) == MAX_PARSE_DIGITS)
            return std::nullopt;
        digits.push_back(c);
    }
    if (!any_digit)
        return std::nullopt;

    std::int64_t written_exponent = 0;
    if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
        ++pos;
        bool exponent_negative = false;
        if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
            exponent_negative = text[pos] == '-';
            ++pos;
        }
        if (!is_digit(pos))
            return std::nullopt;
        for (; is_digit(pos); ++pos) {
            written_exponent = written_exponent * 10 + (text[pos] - '0');
            // Far beyond any accepted exponent, but small enough never to overflow.
            if (written_exponent > 4 * std::int64_t{MAX_PARSE_EXPONENT} + fraction_digits) {
                return std::nullopt;
            }
        }
        if (exponent_negative)
            written_exponent = -written_exponent;
    }
    if (pos != text.size())
        return std::nullopt;

    const std::int64_t exponent = written_exponent - fraction_digits;
    if (exponent > MAX_PARSE_EXPONENT || exponent < -MAX_PARSE_EXPONENT)
        return std::nullopt;
    // The zeros a positive exponent stands for are digits of the plain notation str() writes,
    // which must read back: "5e6566" would print 6567 digits.
    if (!digits.empty() &&
        static_cast<std::int64_t>(digits.size()) + std::max<std::int64_t>(exponent, 0) >
            MAX_PARSE_DIGITS) {
        return std::nullopt;
    }

    BigInt coefficient;
    // Nineteen digits at a time fit into 64 bits.
    for (std::size_t start = 0; start < digits.size(); start += 19) {
        const std::size_t length = std::min<std::size_t>(19, digits.size() - start);
        std::uint64_t chunk = 0;
        for (std::size_t i = start; i < start + length; ++i) {
            chunk = chunk * 10 + static_cast<std::uint64_t>(digits[i] - '0');
        }
        coefficient = coefficient * PowerOfTen(static_cast<std::int64_t>(length)).value() + chunk;
    }
    return DecimalAccess::make(negative, std::move(coefficient), exponent);
}

std::string Decimal::str() const {
    const BigInt& coefficient = DecimalAccess::coefficient(*this);
    // Nearly every coefficient fits 64 bits: printed directly, not through the big-integer
    // library's stream conversion (most of the time of writing a large table's decimals).
    const std::optional<Wide> wide = to_wide(coefficient);
    std::string digits = wide && (*wide >> 64) == 0
                             ? std::to_string(static_cast<std::uint64_t>(*wide))
                             : coefficient.str();
    if (m_exponent > 0 && !coefficient.is_zero()) {
        digits.append(static_cast<std::size_t>(m_exponent), '0');
    } else if (m_exponent < 0) {
        const auto places = static_cast<std::size_t>(-static_cast<std::int64_t>(m_exponent));
        if (digits.size() <= places)
            digits.insert(0, places + 1 - digits.size(), '0');
        digits.insert(digits.size() - places, 1, '.');
    }
    if (m_negative)
        digits.insert(0, 1, '-');
    return digits;
}

int Decimal::places() const {
    return m_exponent < 0 ? -m_exponent : 0;
}

int Decimal::exponent() const {
    return m_exponent;
}

int Decimal::digit_count() const {
    return static_cast<int>(count_digits(DecimalAccess::coefficient(*this)));
}

std::optional<std::int64_t> Decimal::small_coefficient() const {
    const auto wide = to_wide(DecimalAccess::coefficient(*this));
    if (!wide || *wide > static_cast<Wide>(std::numeric_limits<std::int64_t>::max()))
        return std::nullopt;
    const auto magnitude = static_cast<std::int64_t>(*wide);
    return m_negative ? -magnitude : magnitude;
}

Decimal Decimal::quantize(int places, Rounding rounding) const {
    const std::int64_t target = -static_cast<std::int64_t>(places);
    if (target == m_exponent)
        return *this;
    const BigInt& coefficient = DecimalAccess::coefficient(*this);
    if (target <= m_exponent) {
        return DecimalAccess::make(m_negative,
                                   coefficient * PowerOfTen(m_exponent - target).value(), target);
    }
    return DecimalAccess::make(
        m_negative, round_off(m_negative, coefficient, target - m_exponent, rounding), target);
}

Decimal Decimal::to_integral(Rounding rounding) const {
    if (m_exponent >= 0)
        return *this;
    return quantize(0, rounding);
}

bool Decimal::is_zero() const {
    return DecimalAccess::coefficient(*this).is_zero();
}

bool Decimal::is_negative() const {
    return m_negative;
}

bool Decimal::is_whole() const {
    if (m_exponent >= 0)
        return true;
    const BigInt& coefficient = DecimalAccess::coefficient(*this);
    if (count_digits(coefficient) <= -static_cast<std::int64_t>(m_exponent)) {
        return coefficient.is_zero();
    }
    const BigInt fraction =
        coefficient % PowerOfTen(-static_cast<std::int64_t>(m_exponent)).value();
    return fraction.is_zero();
}

Decimal Decimal::abs() const {
    Decimal result = *this;
    result.m_negative = false;
    return result;
}

std::int64_t Decimal::to_int64() const {
    if (!is_whole())
        throw std::logic_error("to_int64 of a decimal with a fraction: " + str());
    const BigInt& coefficient = DecimalAccess::coefficient(*this);
    // Exponents beyond 19 digits cannot fit; checking first keeps the power small.
    BigInt magnitude;
    if (m_exponent > 19 && !coefficient.is_zero()) {
        magnitude = std::numeric_limits<std::uint64_t>::max();
    } else if (m_exponent >= 0) {
        magnitude = coefficient * PowerOfTen(m_exponent).value();
    } else {
        magnitude = coefficient / PowerOfTen(-static_cast<std::int64_t>(m_exponent)).value();
    }
    const BigInt limit = m_negative ? BigInt(std::numeric_limits<std::int64_t>::max()) + 1
                                    : BigInt(std::numeric_limits<std::int64_t>::max());
    if (magnitude > limit)
        throw std::logic_error("to_int64 out of range: " + str());
    const auto value = static_cast<std::uint64_t>(magnitude);
    return m_negative ? static_cast<std::int64_t>(std::uint64_t{0} - value)
                      : static_cast<std::int64_t>(value);
}

Decimal Decimal::operator-() const {
    Decimal result = *this;
    result.m_negative = !m_negative && !is_zero();
    return result;
}

Decimal operator+(const Decimal& a, const Decimal& b) {
    return DecimalAccess::add(a, b, false);
}

Decimal operator-(const Decimal& a, const Decimal& b) {
    return DecimalAccess::add(a, b, true);
}

Decimal operator*(const Decimal& a, const Decimal& b) {
    return DecimalAccess::multiply(a, b);
}

Decimal operator/(const Decimal& a, const Decimal& b) {
    return DecimalAccess::divide(a, b);
}

Decimal& Decimal::operator+=(const Decimal& other) {
    return *this = *this + other;
}

Decimal& Decimal::operator-=(const Decimal& other) {
    return *this = *this - other;
}

Decimal& Decimal::operator*=(const Decimal& other) {
    return *this = *this * other;
}

Decimal& Decimal::operator/=(const Decimal& other) {
    return *this = *this / other;
}

bool operator==(const Decimal& a, const Decimal& b) {
    return std::is_eq(a <=> b);
}

std::strong_ordering operator<=>(const Decimal& a, const Decimal& b) {
    if (a.m_negative != b.m_negative)
        return a.m_negative ? std::strong_ordering::less : std::strong_ordering::greater;
    // Among negative numbers the larger magnitude is the smaller number.
    return a.m_negative ? DecimalAccess::compare_magnitude(b, a)
                        : DecimalAccess::compare_magnitude(a, b);
}

bool Decimal::same_representation(const Decimal& other) const {
    return m_negative == other.m_negative && m_exponent == other.m_exponent &&
           DecimalAccess::coefficient(*this) == DecimalAccess::coefficient(other);
}

std::ostream& operator<<(std::ostream& out, const Decimal& value) {
    return out << value.str();
}

}  // namespace pennrix::core
