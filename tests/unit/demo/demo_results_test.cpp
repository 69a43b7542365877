// Drawn results: every kind stores only what it should, in the field's form.
#include "demo/demo_results.h"

#include <gtest/gtest.h>

#include <set>

namespace pennrix::demo {
namespace {

using records::EntryType;

TEST(DemoResults, EachKindFillsOnlyItsOwnField) {
    DemoRandom random(5);
    int excused = 0;
    std::set<std::string> symbols;
    std::set<std::string> values;
    constexpr int DRAWS = 3000;
    for (int i = 0; i < DRAWS; ++i) {
        for (EntryType type : {EntryType::POINTS, EntryType::NOTE, EntryType::PARTICIPATION}) {
            // A new grade for each draw, because draw_result fills the object it is given and
            // leftovers from the last kind would blur the checks.
            records::Grade grade;
            // Only points entries have a maximum; the other two kinds are drawn without one.
            draw_result(random, 2.8, type,
                        type == EntryType::POINTS ? std::optional(24) : std::nullopt, grade);
            if (grade.is_excused) {
                ++excused;
                EXPECT_EQ(grade.comment, "krank");
                EXPECT_FALSE(grade.value || grade.points || !grade.participation_symbol.empty());
                // An excused result holds none of the three fields, so the checks per kind below
                // would fail on it.
                continue;
            }
            EXPECT_EQ(grade.comment, "");
            if (type == EntryType::POINTS) {
                ASSERT_TRUE(grade.points);
                EXPECT_EQ(grade.points->places(), 2);
                // Half steps are whole once doubled: 17.50 × 2 = 35. The two decimal places
                // checked above concern only the stored form.
                EXPECT_TRUE((*grade.points * 2).is_whole()) << grade.points->str();
                EXPECT_FALSE(grade.points->is_negative());
                EXPECT_LE(*grade.points, core::Decimal(24));
                EXPECT_FALSE(grade.value);
            } else if (type == EntryType::NOTE) {
                ASSERT_TRUE(grade.value);
                values.insert(grade.value->str());
                EXPECT_FALSE(grade.points);
            } else {
                symbols.insert(grade.participation_symbol);
                EXPECT_FALSE(grade.value || grade.points);
            }
        }
    }
    // 9000 draws at 4 % make about 360 excused ones; the tolerance allows roughly 306 to 414. The
    // fixed seed gives the same count on every run.
    EXPECT_NEAR(excused / (3.0 * DRAWS), 0.04, 0.006);
    // Equality of the sets demands that each grade turns up at least once and that no other
    // spelling, such as "1", appears.
    EXPECT_EQ(values, (std::set<std::string>{"1.0", "2.0", "3.0", "4.0", "5.0"}));
    EXPECT_EQ(symbols, (std::set<std::string>{"+", "+~", "~", "~-", "-"}));
}

TEST(DemoResults, BetterStudentsScoreMorePoints) {
    DemoRandom random(9);
    // Captures the generator by reference, so the second call continues the stream instead of
    // repeating the first call's draws.
    auto average_points = [&random](double level) {
        core::Decimal sum;
        int counted = 0;
        for (int i = 0; i < 500; ++i) {
            records::Grade grade;
            draw_result(random, level, EntryType::POINTS, 48, grade);
            // Excused draws carry no points. Counting them would pull the average down, so they
            // are left out of both sum and divisor.
            if (grade.points) {
                sum = sum + *grade.points;
                ++counted;
            }
        }
        return (sum / counted).to_integral(core::Rounding::HalfUp).to_int64();
    };
    // The share falls by 0.16 per level from 1.02: about 46 of 48 points at level 1, 21 at 4.
    EXPECT_GE(average_points(1.0), 42);
    EXPECT_NEAR(average_points(4.0), 26, 4);
}

}  // namespace
}  // namespace pennrix::demo
