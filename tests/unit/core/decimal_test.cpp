// Expected values in the tables were computed with Python's decimal module: division with
// precision 28 and ROUND_HALF_EVEN, everything else with unlimited precision.
#include "core/decimal.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace pennrix::core {
namespace {

// Turns a table entry into a value or throws with the text in the message. A typo in a table thus
// fails its test by name instead of dereferencing an empty optional.
Decimal dec(std::string_view text) {
    const std::optional<Decimal> value = Decimal::parse(text);
    if (!value)
        throw std::invalid_argument("test value does not parse: " + std::string(text));
    return *value;
}

// Python's str() of the expected value (may use exponent notation, which parse() reads) and
// the plain form our str() must give.
struct QuotientCase {
    const char* dividend;
    const char* divisor;
    // Compared by coefficient and exponent after parsing, so its trailing zeros matter.
    const char* python;
    const char* plain;
};

const QuotientCase QUOTIENTS[] = {
    {"17", "8", "2.125", "2.125"},
    {"6.0", "3", "2.0", "2.0"},
    {"1.0", "4", "0.25", "0.25"},
    {"100", "4", "25", "25"},
    {"1", "8", "0.125", "0.125"},
    {"12.50", "2.5", "5.0", "5.0"},
    {"2", "0.5", "4", "4"},
    {"10", "0.01", "1.0E+3", "1000"},
    {"5", "2.0", "2.5", "2.5"},
    {"1e2", "4", "25", "25"},
    {"0.000", "7", "0.000", "0.000"},
    {"0", "-3", "0", "0"},
    {"-9", "3", "-3", "-3"},
    {"7.50", "-2.5", "-3.0", "-3.0"},
    {"4.2", "2", "2.1", "2.1"},
    {"1", "1.00", "1", "1"},
    {"13", "6", "2.166666666666666666666666667", "2.166666666666666666666666667"},
    {"1", "3", "0.3333333333333333333333333333", "0.3333333333333333333333333333"},
    {"2", "3", "0.6666666666666666666666666667", "0.6666666666666666666666666667"},
    {"-2", "3", "-0.6666666666666666666666666667", "-0.6666666666666666666666666667"},
    {"1", "7", "0.1428571428571428571428571429", "0.1428571428571428571428571429"},
    {"100", "3", "33.33333333333333333333333333", "33.33333333333333333333333333"},
    {"1", "300", "0.003333333333333333333333333333", "0.003333333333333333333333333333"},
    {"22.5", "7", "3.214285714285714285714285714", "3.214285714285714285714285714"},
    {"8.75", "3.5", "2.5", "2.5"},
    {"2", "-3", "-0.6666666666666666666666666667", "-0.6666666666666666666666666667"},
    {"-1", "-7", "0.1428571428571428571428571429", "0.1428571428571428571428571429"},
    {"12345678901234567890", "7", "1763668414462081127.142857143", "1763668414462081127.142857143"},
    {"7", "12345678901234567890", "5.670000051030000464429704226E-19",
     "0.0000000000000000005670000051030000464429704226"},
    {"1e-20", "3", "3.333333333333333333333333333E-21",
     "0.000000000000000000003333333333333333333333333333"},
    {"1e30", "7", "1.428571428571428571428571429E+29", "142857142857142857142857142900"},
    {"1e-30", "7e30", "1.428571428571428571428571429E-61",
     "0.0000000000000000000000000000000000000000000000000000000000001428571428571428571428571429"},
    {"3", "1e-40", "3E+40", "30000000000000000000000000000000000000000"},
    {"2.0625", "1", "2.0625", "2.0625"},
    {"9.25", "4", "2.3125", "2.3125"},
    {"2000000000000000000000000001", "2", "1000000000000000000000000000",
     "1000000000000000000000000000"},
    {"2000000000000000000000000003", "2", "1000000000000000000000000002",
     "1000000000000000000000000002"},
    {"-2000000000000000000000000003", "2", "-1000000000000000000000000002",
     "-1000000000000000000000000002"},
    {"20000000000000000000000000010000000001", "20000000000", "1000000000000000000000000001",
     "1000000000000000000000000001"},
    {"99999999999999999999999999995", "10", "1.000000000000000000000000000E+28",
     "10000000000000000000000000000"},
    {"19999999999999999999999999999", "2", "1.000000000000000000000000000E+28",
     "10000000000000000000000000000"},
    {"1234567890123456789012345678.5", "1", "1234567890123456789012345678",
     "1234567890123456789012345678"},
    {"1234567890123456789012345677.5", "1", "1234567890123456789012345678",
     "1234567890123456789012345678"},
    {"0.6666666666666666666666666665", "1", "0.6666666666666666666666666665",
     "0.6666666666666666666666666665"},
    {"5", "9999999999999999999999999999", "5.000000000000000000000000001E-28",
     "0.0000000000000000000000000005000000000000000000000000001"},
};

// The plain form on both sides of the 64-bit coefficient boundary, signs, places and zeros.
TEST(DecimalPrint, PlainFormAroundTheLimitOfSixtyFourBits) {
    const std::pair<const char*, const char*> cases[] = {
        {"18446744073709551615", "18446744073709551615"},
        {"18446744073709551616", "18446744073709551616"},
        {"-1844674407370955161.5", "-1844674407370955161.5"},
        {"-1844674407370955161.6", "-1844674407370955161.6"},
        {"0.000", "0.000"},
        {"-0.50", "-0.50"},
        {"1e2", "100"},
        {"0.001", "0.001"},
        {"12345678901234567890123.45", "12345678901234567890123.45"},
    };
    for (const auto& [text, plain] : cases)
        EXPECT_EQ(Decimal::parse(text)->str(), plain) << text;
}

TEST(DecimalDivision, MatchesPythonWithPrecision28HalfEven) {
    for (const QuotientCase& c : QUOTIENTS) {
        SCOPED_TRACE(std::string(c.dividend) + " / " + c.divisor);
        const Decimal quotient = dec(c.dividend) / dec(c.divisor);
        // Numeric equality would not be enough, since 2.0 and 2 are equal but differ in exponent.
        EXPECT_TRUE(quotient.same_representation(dec(c.python))) << quotient;
        EXPECT_EQ(quotient.str(), c.plain);
    }
}

// Small coefficients take a 128-bit path, large ones the big-integer path. Scaling both
// coefficients by 10^45 (and the exponent back) gives the same numbers on the big path, so the
// two paths must agree digit for digit on random values.
std::string scaled_beyond_128_bits(const Decimal& value) {
    // Taking the digits of the plain form and leaving out the point gives the coefficient: 2.50
    // becomes 250. Leading zeros, as in 005 from 0.05, do no harm because parsing ignores them.
    std::string coefficient;
    for (char c : value.abs().str()) {
        if (c != '.')
            coefficient += c;
    }
    // str() writes a positive exponent as trailing zeros (none for zero).
    if (value.exponent() > 0 && !value.is_zero())
        coefficient.resize(coefficient.size() - static_cast<std::size_t>(value.exponent()));
    // For 2.50 this gives 250, then 45 zeros, then e-47. Even a one-digit coefficient becomes at
    // least 10^45, well beyond 2^128 at about 3.4 × 10^38. A zero stays zero.
    return (value.is_negative() ? "-" : "") + coefficient + std::string(45, '0') + "e" +
           std::to_string(value.exponent() - 45);
}

TEST(DecimalWidePath, AgreesWithTheBigIntegerPath) {
    // The fixed seed gives the same values in each run, so a failure can be repeated.
    std::mt19937_64 random(20261215);
    // Yields 1 to 30 digits, a minus sign about one time in four, and an exponent from -8 to 3.
    // Such a coefficient fits into 128 bits, but the product of two may not, so crossing the limit
    // during a calculation is covered too.
    auto random_value = [&] {
        const int digits = static_cast<int>(random() % 30) + 1;
        std::string text = random() % 4 == 0 ? "-" : "";
        for (int i = 0; i < digits; ++i)
            text += static_cast<char>('0' + random() % 10);
        // The cast to int comes before the subtraction; in the generator's unsigned type, 3 - 8
        // would wrap around to a huge number.
        return dec(text + "e" + std::to_string(static_cast<int>(random() % 12) - 8));
    };
    const Rounding modes[] = {Rounding::HalfUp, Rounding::HalfEven, Rounding::Ceiling,
                              Rounding::Floor, Rounding::Down};
    for (int round = 0; round < 20000; ++round) {
        const Decimal b = random_value();
        // Every third dividend a multiple of the divisor: quotients exact at the ideal exponent.
        const Decimal a =
            round % 3 == 0 ? b * dec(std::to_string(random() % 2000)) : random_value();
        const Decimal big_a = dec(scaled_beyond_128_bits(a));
        const Decimal big_b = dec(scaled_beyond_128_bits(b));
        ASSERT_EQ(a, big_a);
        // A random divisor can consist of zeros alone, and dividing by it throws.
        if (!b.is_zero()) {
            const Decimal wide = a / b;
            const Decimal big = big_a / big_b;
            // The two exponent shifts of 45 cancel in a quotient, so digits and exponent must both
            // agree here. Sums and products on the scaled side keep a lower exponent and can only
            // be compared by value.
            ASSERT_TRUE(wide.same_representation(big))
                << a << " / " << b << ": " << wide << " vs " << big;
        }
        ASSERT_EQ(a + b, big_a + big_b) << a << " + " << b;
        ASSERT_EQ(a - b, big_a - big_b) << a << " - " << b;
        // The comparison by value below does not see the exponent, so the rule that a product's
        // exponent is the sum of its factors' is checked separately.
        ASSERT_EQ((a * b).exponent(), a.exponent() + b.exponent());
        ASSERT_EQ(a * b, big_a * big_b) << a << " * " << b;
        // Places run from -2 to 9; negative ones round to the left of the decimal point.
        // Quantizing fixes the exponent, so both paths must again give the same representation.
        const int places = static_cast<int>(random() % 12) - 2;
        const Rounding mode = modes[random() % 5];
        ASSERT_TRUE(a.quantize(places, mode).same_representation(big_a.quantize(places, mode)))
            << a << " quantized to " << places;
    }
}

// A digit count estimated from the bit length is most easily off by one next to a power of ten or
// two, so both sides of these boundaries are tried. The ranges go past 128 bits to cover both ways
// of storing a coefficient.
TEST(DecimalWidePath, CountsDigitsAtEveryPowerOfTenAndTwo) {
    for (int k = 1; k <= 45; ++k) {
        // k nines have k digits and the number one above them has k + 1. With k up to 45 this
        // passes 2^128, which has 39 digits.
        EXPECT_EQ(dec(std::string(static_cast<std::size_t>(k), '9')).digit_count(), k);
        EXPECT_EQ(dec("1" + std::string(static_cast<std::size_t>(k), '0')).digit_count(), k + 1);
    }
    Decimal power(1);
    // Each turn tests 2^bits and the number just below it, where the bit length changes.
    for (int bits = 0; bits <= 130; ++bits) {
        for (const Decimal& value : {power - 1, power}) {
            if (!value.is_zero()) {
                // The values are whole and not negative, so the printed text consists of digits
                // alone and its length is the expected count.
                EXPECT_EQ(value.digit_count(), static_cast<int>(value.str().size())) << value;
            }
        }
        power *= 2;
    }
}

// Zero is recognised in each written form, with places, sign or exponent, and dividing zero by
// zero throws like the rest.
TEST(DecimalDivision, ByZeroThrows) {
    for (const char* dividend : {"1", "0", "-2.5", "0.00"}) {
        for (const char* divisor : {"0", "0.00", "-0", "0e5"}) {
            EXPECT_THROW(dec(dividend) / dec(divisor), std::domain_error)
                << dividend << " / " << divisor;
        }
    }
}

TEST(DecimalDivision, CompoundAssignmentsMatchOperators) {
    Decimal value = dec("13");
    value /= 6;
    EXPECT_TRUE(value.same_representation(dec("2.166666666666666666666666667")));
    value *= dec("0.5");
    // The product has 29 digits. Multiplication is exact, and the limit of 28 digits applies to
    // division alone; rounding here would lose the final 5.
    EXPECT_TRUE(value.same_representation(dec("1.0833333333333333333333333335")));
}

// Rounded to `places` in the modes HalfUp, HalfEven, Ceiling, Floor, Down.
struct QuantizeCase {
    const char* value;
    // May be negative: -2 rounds to hundreds.
    int places;
    // Read by position, so the order has to match the array of modes in the test that uses the
    // table.
    const char* expected[5];
};

// The ties show how the modes differ. For 2.125, HalfUp gives 2.13 and HalfEven 2.12, but for
// 2.135 both give 2.14 because the 3 is odd. With negative values HalfUp moves away from zero,
// while Ceiling and Floor trade places. However small, a remainder still counts: 1e-30 goes up to
// 0.01 under Ceiling. Negative values that round to zero lose their sign.
const QuantizeCase QUANTIZE_CASES[] = {
    {"2.125", 2, {"2.13", "2.12", "2.13", "2.12", "2.12"}},
    {"-2.125", 2, {"-2.13", "-2.12", "-2.12", "-2.13", "-2.12"}},
    {"1.005", 2, {"1.01", "1.00", "1.01", "1.00", "1.00"}},
    {"2.135", 2, {"2.14", "2.14", "2.14", "2.13", "2.13"}},
    {"-2.135", 2, {"-2.14", "-2.14", "-2.13", "-2.14", "-2.13"}},
    {"2.1251", 2, {"2.13", "2.13", "2.13", "2.12", "2.12"}},
    {"2.1249", 2, {"2.12", "2.12", "2.13", "2.12", "2.12"}},
    {"2.124999", 2, {"2.12", "2.12", "2.13", "2.12", "2.12"}},
    {"-0.001", 2, {"0.00", "0.00", "0.00", "-0.01", "0.00"}},
    {"0.005", 2, {"0.01", "0.00", "0.01", "0.00", "0.00"}},
    {"-0.005", 2, {"-0.01", "0.00", "0.00", "-0.01", "0.00"}},
    {"2.12", 2, {"2.12", "2.12", "2.12", "2.12", "2.12"}},
    {"2.5", 0, {"3", "2", "3", "2", "2"}},
    {"-2.5", 0, {"-3", "-2", "-2", "-3", "-2"}},
    {"3.5", 0, {"4", "4", "4", "3", "3"}},
    {"0.5", 0, {"1", "0", "1", "0", "0"}},
    {"2.5", 3, {"2.500", "2.500", "2.500", "2.500", "2.500"}},
    {"1250", -2, {"1300", "1200", "1300", "1200", "1200"}},
    {"1350", -2, {"1400", "1400", "1400", "1300", "1300"}},
    {"2.0625", 2, {"2.06", "2.06", "2.07", "2.06", "2.06"}},
    {"9.995", 2, {"10.00", "10.00", "10.00", "9.99", "9.99"}},
    {"-9.995", 2, {"-10.00", "-10.00", "-9.99", "-10.00", "-9.99"}},
    {"0.0000001", 4, {"0.0000", "0.0000", "0.0001", "0.0000", "0.0000"}},
    {"123.456", 1, {"123.5", "123.5", "123.5", "123.4", "123.4"}},
    {"1e-30", 2, {"0.00", "0.00", "0.01", "0.00", "0.00"}},
    {"-1e-30", 2, {"0.00", "0.00", "0.00", "-0.01", "0.00"}},
};

TEST(DecimalRounding, QuantizeMatchesPythonInEveryMode) {
    // Same order as the columns of the table; m indexes both.
    const Rounding modes[] = {Rounding::HalfUp, Rounding::HalfEven, Rounding::Ceiling,
                              Rounding::Floor, Rounding::Down};
    for (const QuantizeCase& c : QUANTIZE_CASES) {
        for (int m = 0; m < 5; ++m) {
            SCOPED_TRACE(std::string(c.value) + " to " + std::to_string(c.places) +
                         " places, mode " + std::to_string(m));
            const Decimal rounded = dec(c.value).quantize(c.places, modes[m]);
            EXPECT_EQ(rounded.str(), c.expected[m]);
            // The exponent follows the requested places even if the digits did not need them: 2.5
            // to three places is stored as 2.500, and 1250 to -2 places has exponent 2.
            EXPECT_EQ(rounded.exponent(), -c.places);
        }
    }
}

// Leaving out the mode means HalfUp, for negative values too.
TEST(DecimalRounding, QuantizeDefaultsToHalfAwayFromZero) {
    EXPECT_EQ(dec("2.125").quantize(2).str(), "2.13");
    EXPECT_EQ(dec("-2.125").quantize(2).str(), "-2.13");
    // A standing computed from unrounded averages: (2.125 + 2.00) / 2 = 2.0625 -> 2.06.
    EXPECT_EQ(((dec("2.125") + dec("2.00")) / 2).quantize(2).str(), "2.06");
}

// Ceiling moves towards positive infinity, so -2.5 becomes -2 and 20.70 becomes 21. A negative
// value that rounds to zero prints without a sign.
TEST(DecimalRounding, ToIntegral) {
    EXPECT_EQ(dec("2.5").to_integral(Rounding::HalfUp).str(), "3");
    EXPECT_EQ(dec("2.5").to_integral(Rounding::HalfEven).str(), "2");
    EXPECT_EQ(dec("-2.5").to_integral(Rounding::Ceiling).str(), "-2");
    EXPECT_EQ(dec("20.70").to_integral(Rounding::Ceiling).str(), "21");
    EXPECT_EQ(dec("-0.4").to_integral(Rounding::HalfUp).str(), "0");
    // Whole values keep their form, as in Python.
    EXPECT_TRUE(dec("1e2").to_integral(Rounding::Floor).same_representation(dec("1e2")));
    // The exponent is already zero, so nothing changes. A value with a positive exponent is not
    // expanded either.
    EXPECT_TRUE(dec("7").to_integral(Rounding::Floor).same_representation(dec("7")));
}

TEST(DecimalRounding, PointThresholdsRoundUpToTheStep) {
    // max points × percent ÷ 100, then up to the next multiple of the point step, as the grading
    // records do it; the steps keep the places of the stored fields.
    struct Case {
        const char* max_points;
        const char* percent;
        const char* step;
        const char* raw;
        const char* threshold;
    };
    const Case cases[] = {
        {"40.00", "90.00", "1.00", "36.0000", "36.00"},
        {"40.00", "65.00", "1.00", "26.0000", "26.00"},
        {"23.00", "90.00", "1.00", "20.7000", "21.00"},
        {"23.00", "90.00", "0.50", "20.7000", "21.00"},
        {"23.00", "90.00", "0.25", "20.7000", "20.75"},
        {"23.00", "50.00", "1.00", "11.5000", "12.00"},
        {"23.00", "50.00", "0.50", "11.5000", "11.50"},
        {"17.00", "65.00", "0.25", "11.0500", "11.25"},
        {"7.00", "33.33", "0.50", "2.3331", "2.50"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.max_points) + " × " + c.percent + " % by " + c.step);
        const Decimal step = dec(c.step);
        // 23.00 × 90.00 has four places, and the exact division by 100 keeps them, which gives
        // 20.7000.
        const Decimal raw = dec(c.max_points) * dec(c.percent) / 100;
        EXPECT_EQ(raw.str(), c.raw);
        // Counts the steps, rounds that count up, then multiplies back: 20.7000 / 0.25 is 82.8,
        // which becomes 83, and 83 × 0.25 is 20.75. An exact multiple stays: 26.0000 by 1.00
        // remains 26.00. The final multiplication gives the result the step's two places.
        EXPECT_EQ(((raw / step).to_integral(Rounding::Ceiling) * step).str(), c.threshold);
    }
}

// Python's str() of a + b, a - b and a * b.
struct ArithmeticCase {
    const char* a;
    const char* b;
    const char* sum;
    const char* difference;
    const char* product;
};

// Sums and differences take the smaller of the two exponents, and products add them: 2.50 + 2.0 is
// 4.50, and 2.50 × 2.0 is 5.000. A zero keeps its places as well, so 18.00 - 18 is 0.00. The long
// row needs 60 digits, more than the 28 of a division, and must come out exact.
const ArithmeticCase ARITHMETIC_CASES[] = {
    {"2.0", "2", "4.0", "0.0", "4.0"},
    {"1.10", "2.205", "3.305", "-1.105", "2.42550"},
    {"18.00", "18", "36.00", "0.00", "324.00"},
    {"2.50", "2.0", "4.50", "0.50", "5.000"},
    {"1e2", "1", "101", "99", "1E+2"},
    {"1e2", "1e2", "2E+2", "0E+2", "1E+4"},
    {"-2.5", "2.5", "0.0", "-5.0", "-6.25"},
    {"0.1", "0.1", "0.2", "0.0", "0.01"},
    {"1.5", "-2", "-0.5", "3.5", "-3.0"},
    {"-0.00", "0", "0.00", "0.00", "0.00"},
    {"123456789012345678901234567890", "0.000000000000000000000000000001",
     "123456789012345678901234567890.000000000000000000000000000001",
     "123456789012345678901234567889.999999999999999999999999999999",
     "0.123456789012345678901234567890"},
    {"0.25", "-4", "-3.75", "4.25", "-1.00"},
    {"-1.5", "-1.50", "-3.00", "0.00", "2.250"},
    {"3", "0.0", "3.0", "3.0", "0.0"},
};

TEST(DecimalArithmetic, AddSubtractMultiplyAreExactAndKeepExponents) {
    for (const ArithmeticCase& c : ARITHMETIC_CASES) {
        SCOPED_TRACE(std::string(c.a) + " op " + c.b);
        const Decimal a = dec(c.a);
        const Decimal b = dec(c.b);
        EXPECT_TRUE((a + b).same_representation(dec(c.sum))) << a + b;
        EXPECT_TRUE((a - b).same_representation(dec(c.difference))) << a - b;
        EXPECT_TRUE((a * b).same_representation(dec(c.product))) << a * b;
        Decimal accumulated = a;
        accumulated += b;
        EXPECT_TRUE(accumulated.same_representation(a + b));
        accumulated -= b;
        // Compared by value, since the exponent may have dropped on the way: 1e2 + 1 - 1 is still
        // 100 but now has exponent 0.
        EXPECT_EQ(accumulated, a);
    }
}

// Zero is reached by adding, multiplying, negating, rounding, dividing and parsing, because each
// of these could leave a minus sign behind.
TEST(DecimalArithmetic, ZeroResultsCarryNoSign) {
    for (const Decimal& zero : {dec("-2.5") + dec("2.5"), dec("-3") * dec("0.0"), -dec("0.00"),
                                dec("-0.001").quantize(2), dec("0") / dec("-7"), dec("-0")}) {
        EXPECT_FALSE(zero.is_negative());
        // A leading zero in the text means no minus sign was printed.
        EXPECT_EQ(zero.str().front(), '0') << zero;
        EXPECT_TRUE(zero.same_representation(zero.abs()));
    }
}

TEST(DecimalArithmetic, WholeNumbersMixFreely) {
    EXPECT_EQ((dec("2.50") * 4).str(), "10.00");
    // The smallest 64-bit integer is converted first and the subtraction is done on Decimals, so
    // the result may lie outside the integer range.
    EXPECT_EQ((Decimal(std::numeric_limits<std::int64_t>::min()) - 1).str(),
              "-9223372036854775809");
    EXPECT_EQ(Decimal().str(), "0");
    // Implicit conversion from int is what lets expressions such as value * 4 compile.
    // Construction from floating point is ruled out, so a binary approximation of 0.1 cannot slip
    // in.
    static_assert(std::is_convertible_v<int, Decimal>);
    static_assert(!std::is_constructible_v<Decimal, double>);
    static_assert(!std::is_constructible_v<Decimal, float>);
}

TEST(DecimalArithmetic, CopiesAndMovesKeepLargeValues) {
    // Coefficients beyond 128 bits live on the heap inside the value.
    const Decimal big = dec("123456789012345678901234567890123456789012345678901234567890.5");
    // Fifty copies of one value must each own their digits; storage shared by mistake would show
    // up in the assignments below.
    std::vector<Decimal> values(50, big);
    // Growing the vector may move its elements to new memory, which exercises the move of large
    // values.
    values.push_back(dec("1"));
    Decimal moved = std::move(values.front());
    // Assigns to a value that has just been moved from; it has to accept a new one.
    values.front() = big * big;
    values[1] = values[2];
    // Replaces a large value by moving another into it, so the target's old storage has to be
    // released and the source's taken over.
    values[3] = std::move(values[4]);
    EXPECT_TRUE(moved.same_representation(big));
    EXPECT_TRUE(values[1].same_representation(big));
    EXPECT_TRUE(values[3].same_representation(big));
    EXPECT_TRUE(values.front().same_representation(big * big));
    // The coefficient of big has 61 digits and is about 1.23 × 10^60; its square is about 1.52 ×
    // 10^120, which has 121.
    EXPECT_EQ(values.front().digit_count(), 121);
}

// Python's plain form (format "f") and exponent of accepted text.
struct ParseCase {
    const char* text;
    const char* plain;
    // The written exponent minus the number of decimals: 1.5E-3 gives -3 - 1 = -4, and -.25e1
    // gives 1 - 2 = -1.
    int exponent;
};

// A digit may be missing on one side of the point, as in ".5" and "5.". Trailing zeros are kept,
// while leading zeros, a plus sign and the minus sign of a zero are dropped.
const ParseCase PARSE_CASES[] = {
    {"18.00", "18.00", -2},
    {"2.0", "2.0", -1},
    {"2", "2", 0},
    {"-0.5", "-0.5", -1},
    {"0.001", "0.001", -3},
    {".5", "0.5", -1},
    {"5.", "5", 0},
    {"+1", "1", 0},
    {"1e2", "100", 2},
    {"1E+2", "100", 2},
    {"1.5E-3", "0.0015", -4},
    {"-0", "0", 0},
    {"-0.00", "0.00", -2},
    {"0e5", "0", 5},
    {"00012.3400", "12.3400", -4},
    {"-.25e1", "-2.5", -1},
    {"12e-1", "1.2", -1},
    {"0.0000000000000000000000000000001", "0.0000000000000000000000000000001", -31},
};

// Printing and parsing again gives the same digits and exponent unless the exponent is positive:
// 1e2 prints as 100, which reads back with exponent 0.
TEST(DecimalParse, KeepsTheWrittenForm) {
    for (const ParseCase& c : PARSE_CASES) {
        SCOPED_TRACE(c.text);
        const std::optional<Decimal> value = Decimal::parse(c.text);
        ASSERT_TRUE(value.has_value());
        EXPECT_EQ(value->str(), c.plain);
        EXPECT_EQ(value->exponent(), c.exponent);
        // What str() prints parses back to the same representation.
        EXPECT_TRUE(dec(value->str()).same_representation(*value) || value->exponent() > 0);
    }
}

TEST(DecimalParse, RejectsMalformedText) {
    // The whole text must be a number, so blanks, a line end or a suffix refuse it, as do grouping
    // signs and words like NaN. The entries with a zero byte are built with an explicit length;
    // from a plain literal the string would end before that byte.
    const std::string malformed[] = {
        "",
        "+",
        "-",
        ".",
        "+.",
        "e5",
        "1e",
        "1e+",
        "1e-",
        "1.2.3",
        "--1",
        "+-1",
        "1-",
        " 1",
        "1 ",
        "\t1",
        "1\n",
        "1,5",
        "1.000,5",
        "1_000",
        "1 000",
        "0x10",
        "1e2.5",
        "1ee2",
        "NaN",
        "nan",
        "Infinity",
        "-Inf",
        "sNaN",
        "1.5f",
        "\xEF\xBC\x91" /* fullwidth 1 */,
        std::string("1\0", 2),
        std::string("\0", 1),
        "\xFF",
        "\xC3\xA4",
    };
    for (const std::string& text : malformed) {
        EXPECT_FALSE(Decimal::parse(text).has_value()) << '"' << text << '"';
    }
}

// The limits are taken from the class constants, so these cases move along if the constants
// change.
TEST(DecimalParse, RefusesAbsurdSizesQuickly) {
    const std::string at_digit_limit(Decimal::MAX_PARSE_DIGITS, '7');
    const std::string exponent_limit = std::to_string(Decimal::MAX_PARSE_EXPONENT);
    EXPECT_TRUE(Decimal::parse(at_digit_limit).has_value());
    EXPECT_TRUE(Decimal::parse("1e-" + exponent_limit).has_value());
    // A positive exponent's zeros are digits of the plain notation, which reads back.
    const std::string digit_limit = std::to_string(Decimal::MAX_PARSE_DIGITS);
    const std::string below_digit_limit = std::to_string(Decimal::MAX_PARSE_DIGITS - 1);
    // One digit and as many zeros as the limit less one make a plain form of exactly the permitted
    // length. That form has to parse again, or a printed value could not be read back.
    const auto largest = Decimal::parse("1e" + below_digit_limit);
    ASSERT_TRUE(largest.has_value());
    EXPECT_EQ(Decimal::parse(largest->str()), largest);
    // The exponent counts as written plus the places: 0.5e1000 is 5e999.
    EXPECT_TRUE(Decimal::parse("0.5e" + digit_limit).has_value());
    // A zero does not grow with its exponent because it prints as a single digit, so the digit
    // limit does not stop it.
    EXPECT_TRUE(Decimal::parse("0e" + exponent_limit).has_value());

    // The values lie one step beyond a limit or far beyond it. 77 needs one digit more than 1 at
    // the same exponent and is refused where 1 passes. Exponents with 32 or 100000 digits fit no
    // integer type, so they have to be turned down without overflowing.
    const std::string refused[] = {
        at_digit_limit + "7",
        "1e" + digit_limit,
        "77e" + below_digit_limit,
        "1e" + exponent_limit,
        "0.5e" + exponent_limit,
        "-5e6566",
        "1e" + std::to_string(Decimal::MAX_PARSE_EXPONENT + 1),
        "1e-" + std::to_string(Decimal::MAX_PARSE_EXPONENT + 1),
        "1e999999999",
        "-1e-999999999",
        "1e99999999999999999999999999999999",
        "1e" + std::string(100000, '9'),
        "0." + std::string(Decimal::MAX_PARSE_EXPONENT, '0') + "1",
    };
    for (const std::string& text : refused) {
        // Some of these texts are very long, so the failure message shows just the first 40
        // characters.
        EXPECT_FALSE(Decimal::parse(text).has_value()) << text.substr(0, 40);
    }
    // Leading zeros are not significant digits, however many there are.
    EXPECT_EQ(dec(std::string(1000000, '0') + "1.50").str(), "1.50");
}

TEST(DecimalPrint, PlainNotationWithTheValuesPlaces) {
    struct Case {
        Decimal value;
        const char* str;
        // The decimals that are printed, which is not negative: 1e2 has exponent 2 but 0 places.
        int places;
        // Counts the digits of the coefficient, not of the printed text: 1e2 prints three digits
        // but has one, and 0.00 also counts as one.
        int digit_count;
    };
    const Case cases[] = {
        {dec("18.00"), "18.00", 2, 4}, {dec("2.0"), "2.0", 1, 2},   {dec("-0.5"), "-0.5", 1, 1},
        {dec("0.001"), "0.001", 3, 1}, {dec("1e2"), "100", 0, 1},   {dec("0e3"), "0", 0, 1},
        {dec("0.00"), "0.00", 2, 1},   {Decimal(-42), "-42", 0, 2}, {dec("-7e-3"), "-0.007", 3, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.value.str(), c.str);
        EXPECT_EQ(c.value.places(), c.places) << c.str;
        EXPECT_EQ(c.value.digit_count(), c.digit_count) << c.str;
    }
}

TEST(DecimalCompare, IsNumericAndSameRepresentationIsNot) {
    struct Case {
        const char* a;
        const char* b;
        int order;  // sign of a - b
    };
    // Values with different exponents have to be brought to a common scale first: 1e2 is above
    // 99.99 although its coefficient is smaller. The last pair differs in the thirtieth digit,
    // which a comparison through double would miss.
    const Case cases[] = {
        {"2.0", "2", 0},
        {"0", "-0.00", 0},
        {"1e2", "100.00", 0},
        {"-0.5", "0", -1},
        {"1e2", "99.99", 1},
        {"-1e2", "-99.99", -1},
        {"2.125", "2.13", -1},
        {"-2.125", "-2.13", 1},
        {"0.001", "0", 1},
        {"-1e-30", "0", -1},
        {"10", "9.9999999", 1},
        {"5", "-5", 1},
        {"123456789012345678901234567890", "123456789012345678901234567891", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        const Decimal a = dec(c.a);
        const Decimal b = dec(c.b);
        EXPECT_EQ(a == b, c.order == 0);
        EXPECT_EQ(a < b, c.order < 0);
        EXPECT_EQ(a > b, c.order > 0);
        // The same pair with its sides swapped, which must give the matching answer.
        EXPECT_EQ(b<a, c.order> 0);
    }
    EXPECT_FALSE(dec("2.0").same_representation(dec("2")));
    // Both are stored as coefficient 20 with exponent -1. How the number was written does not
    // matter, just the resulting pair.
    EXPECT_TRUE(dec("2.0").same_representation(dec("20e-1")));
    EXPECT_FALSE(dec("-2").same_representation(dec("2")));
    EXPECT_TRUE(dec("3") == 3);
    EXPECT_TRUE(dec("3.5") > 3);
}

// Trailing zeros after the point do not stop the conversion as long as the value is whole.
TEST(DecimalConversion, ToInt64ForWholeValuesInRange) {
    EXPECT_EQ(dec("2.0").to_int64(), 2);
    EXPECT_EQ(dec("-5").to_int64(), -5);
    EXPECT_EQ(dec("1e2").to_int64(), 100);
    EXPECT_EQ(dec("0.000").to_int64(), 0);
    EXPECT_EQ(dec("9223372036854775807").to_int64(), std::numeric_limits<std::int64_t>::max());
    // The smallest integer's magnitude is one more than the largest, so a range check on the
    // magnitude alone would wrongly refuse it.
    EXPECT_EQ(dec("-9223372036854775808.00").to_int64(), std::numeric_limits<std::int64_t>::min());
    // A fraction is not cut off and a value outside the range does not wrap; both throw. The two
    // 19-digit numbers lie just one beyond either end.
    for (const char* wrong : {"2.5", "-0.001", "9223372036854775808", "-9223372036854775809",
                              "1e19", "1e30", "1e9999"}) {
        EXPECT_THROW(dec(wrong).to_int64(), std::logic_error) << wrong;
    }
}

// Being whole depends on the value, not on the exponent: 2.00 is whole in spite of its two places,
// and so is 0.000.
TEST(DecimalConversion, IsWholeAndSign) {
    EXPECT_TRUE(dec("2.00").is_whole());
    EXPECT_TRUE(dec("1e2").is_whole());
    EXPECT_TRUE(dec("0.000").is_whole());
    EXPECT_FALSE(dec("2.50").is_whole());
    EXPECT_FALSE(dec("0.001").is_whole());
    EXPECT_TRUE(dec("-0.001").is_negative());
    EXPECT_FALSE(dec("0.001").is_negative());
    // Changing the sign leaves the places alone, so the trailing zero stays.
    EXPECT_EQ(dec("-2.50").abs().str(), "2.50");
    EXPECT_EQ((-dec("2.50")).str(), "-2.50");
}

}  // namespace
}  // namespace pennrix::core
