#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "services/grading/weighted_results.h"

namespace pennrix::services::detail {
namespace {

using core::Decimal;

Decimal d(const std::string& text) {
    return Decimal::parse(text).value();
}

// The whole-number form against plain decimal addition: the same value with the same places,
// also where a term has more places, a positive exponent, a sign, or where the sum outgrows 64
// bits and goes on as a decimal.
TEST(ExactSum, GivesWhatDecimalAdditionGives) {
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"2.0"},
        {"2.0", "1.25", "-0.5"},
        {"0.000", "3"},
        {"1e2", "0.5"},
        {"9223372036854775807", "1"},
        {"-9223372036854775807", "-2", "5.5"},
        {"0.000000000000000001", "1"},
        {"0.0000000000000000001", "2.5"},
        {"922337203685477580.7", "0.01", "1"},
        {"123456789012345678901234567890.5", "-0.25"},
    };
    for (const auto& terms : cases) {
        Decimal expected;
        ExactSum sum;
        ExactSum halves[2];
        for (std::size_t i = 0; i < terms.size(); ++i) {
            expected += d(terms[i]);
            sum.add(d(terms[i]));
            halves[i % 2].add(d(terms[i]));
        }
        halves[0].add(halves[1]);
        const std::string label = testing::PrintToString(terms);
        EXPECT_TRUE(sum.value().same_representation(expected))
            << label << ": " << sum.value() << " != " << expected;
        EXPECT_TRUE(halves[0].value().same_representation(expected)) << label;
        EXPECT_EQ(sum.is_zero(), expected.is_zero()) << label;
    }
}

TEST(ExactSum, ProductsAreAddedExactlyAlsoBeyondSixtyFourBits) {
    const std::vector<std::pair<std::string, std::string>> products = {{"2.0", "1.00"},
                                                                       {"4.5", "0.50"},
                                                                       {"-1.5", "2.00"},
                                                                       {"3037000500", "3037000500"},
                                                                       {"1.5", "2.00"}};
    Decimal expected;
    ExactSum sum;
    for (const auto& [a, b] : products) {
        expected += d(a) * d(b);
        sum.add_product(d(a), Factor(d(b)));
        EXPECT_TRUE(sum.value().same_representation(expected)) << a << " × " << b;
    }
}

}  // namespace
}  // namespace pennrix::services::detail
