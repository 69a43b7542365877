/*
 * Runs tables of texts through the decimal formatters and the input parser. Display cases go from
 * text to Decimal to text with a comma; input cases go the other way and are compared through
 * str(), so the number of places counts and not just the value.
 */
#include "core/number_format.h"

#include <gtest/gtest.h>

#include <string>

namespace pennrix::core {
namespace {

// value() throws when the text does not parse, so a mistyped case fails the test.
Decimal dec(std::string_view text) {
    return Decimal::parse(text).value();
}

TEST(NumberFormatDisplay, DecimalCommaKeepingPlaces) {
    const std::pair<const char*, const char*> cases[] = {
        {"2.50", "2,50"}, {"-0.5", "-0,5"},  {"2", "2"},           {"1e2", "100"},
        {"0.00", "0,00"}, {"-0.00", "0,00"}, {"1234.5", "1234,5"}, {"0.001", "0,001"},
    };
    for (const auto& [value, shown] : cases) {
        EXPECT_EQ(format_decimal_de(dec(value)), shown) << value;
    }
}

TEST(NumberFormatDisplay, RoundsHalfAwayFromZeroToThePlacesAsked) {
    struct Case {
        const char* value;
        int places;
        const char* shown;
    };
    // 2.125 is a tie at two places and moves away from zero to 2,13, as -2.125 does to -2,13;
    // 2.0625 lies below the tie and stays at 2,06. -0.004 rounds to zero and loses its sign, and
    // 9.995 carries into a new digit.
    const Case cases[] = {
        {"2.125", 2, "2,13"},  {"-2.125", 2, "-2,13"},
        {"1.005", 2, "1,01"},  {"2.124999", 2, "2,12"},
        {"2", 2, "2,00"},      {"2.0625", 2, "2,06"},
        {"-0.004", 2, "0,00"}, {"2.166666666666666666666666667", 1, "2,2"},
        {"2.5", 0, "3"},       {"9.995", 2, "10,00"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(format_decimal_de(dec(c.value), c.places), c.shown) << c.value;
    }
}

TEST(NumberFormatDisplay, ShortestFormDropsTrailingZerosOnly) {
    const std::pair<const char*, const char*> cases[] = {
        {"2.00", "2"},  {"92.50", "92,5"}, {"0.25", "0,25"},  {"100.00", "100"}, {"100", "100"},
        {"1e2", "100"}, {"0.00", "0"},     {"-0.50", "-0,5"}, {"10.0", "10"},    {"0.001", "0,001"},
    };
    for (const auto& [value, shown] : cases) {
        EXPECT_EQ(format_decimal_de_shortest(dec(value)), shown) << value;
    }
}

TEST(NumberFormatInput, AcceptsCommaOrPointOnceAndKeepsPlaces) {
    // A single separator is the decimal one even before three digits: "1.000" is one with three
    // places, not a thousand.
    const std::pair<const char*, const char*> cases[] = {
        {"2,5", "2.5"},   {"2.5", "2.5"},     {"2,50", "2.50"},   {"  18,00\t", "18.00"},
        {"\n3\r\n", "3"}, {",5", "0.5"},      {"3,", "3"},        {"-1,25", "-1.25"},
        {"+4", "4"},      {"007,10", "7.10"}, {"1.000", "1.000"}, {"0", "0"},
    };
    for (const auto& [input, value] : cases) {
        const std::optional<Decimal> parsed = parse_decimal_input(input);
        ASSERT_TRUE(parsed.has_value()) << '"' << input << '"';
        EXPECT_EQ(parsed->str(), value) << '"' << input << '"';
    }
}

TEST(NumberFormatInput, RejectsEverythingElse) {
    // std::string with a length keeps the embedded NUL, which a plain literal would end at. The
    // last entry has one digit more than MAX_PARSE_DIGITS.
    const std::string rejected[] = {
        "",
        "   ",
        ",",
        ".",
        "-",
        "+,",
        "1,2,3",
        "1.2.3",
        "1.000,5",
        "1,000.5",
        "1 000",
        "1'000",
        "1e3",
        "1E-2",
        "2,5e1",
        "NaN",
        "Infinity",
        "--1",
        "- 1",
        "1-",
        "½",
        "2,5 kg",
        "0x1A",
        "\xC2\xA0"
        "1",
        std::string("1\0", 2),
        "1" + std::string(Decimal::MAX_PARSE_DIGITS, '0'),
    };
    for (const std::string& input : rejected) {
        EXPECT_FALSE(parse_decimal_input(input).has_value()) << '"' << input << '"';
    }
}

}  // namespace
}  // namespace pennrix::core
