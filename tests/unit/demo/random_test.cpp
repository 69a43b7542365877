// The demo's generator: a fixed stream for the seed, exact helpers, sound distributions.
#include "demo/random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace pennrix::demo {
namespace {

TEST(DemoRandom, TheSameSeedGivesTheSameStreamAndAnotherSeedAnother) {
    DemoRandom first(2026);
    DemoRandom second(2026);
    DemoRandom other(2027);
    int differing = 0;
    for (int i = 0; i < 1000; ++i) {
        const std::uint64_t value = first.next();
        EXPECT_EQ(value, second.next());
        // Adds 1 for each position where the streams differ. The other generator is advanced on
        // every pass, so values at the same position are compared.
        differing += value != other.next();
    }
    EXPECT_EQ(differing, 1000);
}

// Pinned to values computed independently from the published xoshiro256** and SplitMix64: data
// sets generated on another machine or by another build must match.
TEST(DemoRandom, TheStreamIsPinnedToKnownValues) {
    DemoRandom random(2026);
    const std::uint64_t expected[] = {0x92e011592e98ae15ULL, 0x489f37946d6d18d8ULL,
                                      0xd0009e279d9cdedaULL};
    for (std::uint64_t value : expected)
        EXPECT_EQ(random.next(), value);
}

TEST(DemoRandom, WholeNumbersCoverTheirRangeEvenly) {
    DemoRandom random(7);
    std::map<std::int64_t, int> seen;
    for (int i = 0; i < 70000; ++i)
        ++seen[random.between(16, 22)];
    // Both ends belong to the range: 16 to 22 are seven values, and 70000 draws give about 10000
    // for each.
    ASSERT_EQ(seen.size(), 7u);
    EXPECT_EQ(seen.begin()->first, 16);
    EXPECT_EQ(seen.rbegin()->first, 22);
    for (const auto& [value, count] : seen)
        EXPECT_NEAR(count, 10000, 500) << value;
    // A range of one value is valid and returns that value; a reversed range throws instead of
    // swapping its ends.
    EXPECT_EQ(random.between(5, 5), 5);
    EXPECT_THROW(random.between(2, 1), std::invalid_argument);
}

TEST(DemoRandom, UniformAndNormalDrawsHaveTheirShape) {
    DemoRandom random(11);
    double below_four_percent = 0;
    double sum = 0;
    double squares = 0;
    constexpr int DRAWS = 100000;
    for (int i = 0; i < DRAWS; ++i) {
        const double u = random.uniform();
        ASSERT_GE(u, 0.0);
        ASSERT_LT(u, 1.0);
        // The comparison adds 0 or 1, so the sum counts the draws below 0.04, and dividing by
        // DRAWS gives their share.
        below_four_percent += u < 0.04;
        const double n = random.normal(2.8, 0.9);
        sum += n;
        squares += n * n;
    }
    const double mean = sum / DRAWS;
    EXPECT_NEAR(below_four_percent / DRAWS, 0.04, 0.003);
    EXPECT_NEAR(mean, 2.8, 0.01);
    // The deviation is the root of the mean square less the squared mean: ideally 8.65 - 7.84 =
    // 0.81, whose root is 0.9.
    EXPECT_NEAR(std::sqrt(squares / DRAWS - mean * mean), 0.9, 0.01);
}

TEST(DemoRandom, TheOwnLogarithmAgreesWithTheLibraryToTheLastPlaces) {
    for (double x : {1.0, 0.5, 0.7071, 0.9999999, 1e-300, 0.123456789, 0.99, 2.0, 1234.5}) {
        // The tolerance grows with the result: log(1e-300) is about -690.8 and may be off by about
        // 2.8e-13, while results of magnitude up to 1 get 4e-16.
        EXPECT_NEAR(portable_log(x), std::log(x), 4e-16 * std::max(1.0, std::fabs(std::log(x))))
            << x;
    }
    EXPECT_EQ(portable_log(1.0), 0.0);
    // Zero and negative input throw, where std::log would return minus infinity or NaN.
    EXPECT_THROW(portable_log(0.0), std::domain_error);
    EXPECT_THROW(portable_log(-1.0), std::domain_error);
}

TEST(DemoRandom, HalvesRoundToTheEvenNumber) {
    // The expected -0 is an integer zero before it is converted, and it equals a result of -0.0 as
    // well, so the sign of zero is not checked.
    const std::pair<double, double> cases[] = {{0.5, 0},   {1.5, 2},    {2.5, 2},    {3.5, 4},
                                               {4.5, 4},   {2.4999, 2}, {2.5001, 3}, {-0.5, -0},
                                               {-1.5, -2}, {7.0, 7},    {95.5, 96},  {96.5, 96}};
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(round_half_even(value), expected) << value;
}

}  // namespace
}  // namespace pennrix::demo
