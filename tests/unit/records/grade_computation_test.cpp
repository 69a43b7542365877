/*
 * Tests how points, thresholds, participation symbols and hand-entered values turn into a grade.
 * It builds up in steps: threshold_points and threshold_map give the points needed for each grade,
 * grade_for_points picks the grade, and automatic_value and effective_value add the entry type,
 * the excuse and the hand value. No database is involved; the records are filled in directly.
 * Numbers are written as text and parsed by dec().
 */
#include "records/grade_computation.h"

#include <gtest/gtest.h>

#include "records_test_support.h"

namespace pennrix::records {
namespace {

using testing::dec;

// Without max_points the assessment has no maximum. The threshold percentages keep their defaults,
// which the tests below rely on.
Assessment assessment_with(std::optional<std::string> max_points, const std::string& step) {
    Assessment assessment;
    if (max_points)
        assessment.max_points = dec(*max_points);
    assessment.point_step = dec(step);
    return assessment;
}

// Turns an empty optional into a word, so the tables can write a missing grade as plain text.
// Otherwise the digits are compared as written: "1.0" and "1" differ.
std::string text_of(const std::optional<core::Decimal>& value) {
    return value ? value->str() : "nothing";
}

TEST(ThresholdPoints, RoundsUpToThePointStep) {
    struct Case {
        std::string max_points, step, percent, expected;
    };
    // The exact share is rounded up to the next multiple of the step. 90 % of 23 is 20.7, which
    // gives 21 for steps of 1 and 0.5 but 20.75 for 0.25. 65 % of 17 is 11.05 and becomes 11.25. A
    // share that already fits, such as 36 of 40, stays as it is.
    const Case cases[] = {
        {"40", "1.00", "90", "36"},    {"40", "1.00", "65", "26"},
        {"23", "1.00", "90", "21"},    {"23", "0.50", "90", "21"},
        {"23", "0.25", "90", "20.75"}, {"23", "1.00", "50", "12"},
        {"23", "0.50", "50", "11.5"},  {"17", "0.25", "65", "11.25"},
        {"40", "1.00", "0", "0"},      {"40.00", "0.50", "100.00", "40"},
    };
    for (const Case& c : cases) {
        auto points = threshold_points(assessment_with(c.max_points, c.step), dec(c.percent));
        ASSERT_TRUE(points) << c.max_points << " " << c.percent;
        EXPECT_EQ(*points, dec(c.expected)) << c.max_points << " points, step " << c.step << ", "
                                            << c.percent << " %: " << points->str();
    }
    // Without a maximum there is nothing to take a percentage of.
    EXPECT_FALSE(threshold_points(assessment_with(std::nullopt, "1.00"), dec("90")));
}

TEST(ThresholdPoints, MapHoldsGradesOneToFourInOrder) {
    auto map = threshold_map(assessment_with("40", "1.00"));
    // 90, 80, 65 and 50 % of 40 points, the default thresholds. Grade 5 has no entry, as it is
    // what remains below the last one.
    const char* expected[] = {"36", "32", "26", "20"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(map[i].grade, i + 1);
        ASSERT_TRUE(map[i].points);
        EXPECT_EQ(*map[i].points, dec(expected[i]));
    }
}

TEST(GradeForPoints, FirstReachedThresholdWins) {
    Assessment forty = assessment_with("40", "1.00");
    struct Case {
        std::string points, grade;
    };
    // A threshold counts as reached when the points equal it: 36 gives 1, and 35.5 falls through
    // to 2. Below 20 points the grade is 5. More points than the maximum still give 1.
    const Case cases[] = {{"36", "1"}, {"35.5", "2"}, {"32", "2"}, {"26", "3"},
                          {"20", "4"}, {"19.5", "5"}, {"0", "5"},  {"45", "1"}};
    for (const Case& c : cases) {
        auto grade = grade_for_points(forty, dec(c.points));
        ASSERT_TRUE(grade) << c.points;
        EXPECT_TRUE(grade->same_representation(dec(c.grade)))
            << c.points << " gave " << grade->str();
    }
    EXPECT_FALSE(grade_for_points(forty, std::nullopt));
    EXPECT_FALSE(grade_for_points(assessment_with(std::nullopt, "1.00"), dec("30")));

    Assessment nobody_fails = forty;
    // 0 % of 40 is 0 points, which 0 points already reach, so grade 5 can no longer occur.
    nobody_fails.threshold_4_percent = dec("0.00");
    EXPECT_EQ(text_of(grade_for_points(nobody_fails, dec("0"))), "4");

    // Percentages out of order: the first reached grade in the order 1 to 4 wins.
    Assessment unordered = forty;
    // 10 % of 40 puts grade 1 at 4 points, below the other thresholds. 20 points would also reach
    // grade 4, but grade 1 is tested first and wins.
    unordered.threshold_1_percent = dec("10.00");
    EXPECT_EQ(text_of(grade_for_points(unordered, dec("3"))), "5");
    EXPECT_EQ(text_of(grade_for_points(unordered, dec("4"))), "1");
    EXPECT_EQ(text_of(grade_for_points(unordered, dec("20"))), "1");
}

TEST(EffectiveValue, FollowsEntryTypeExcuseAndHandValue) {
    struct Case {
        const char* name;
        EntryType type;
        std::optional<std::string> max_points;
        std::optional<std::string> value;
        std::optional<std::string> points;
        std::string symbol;
        bool excused;
        std::string automatic;
        std::string effective;
    };
    const EntryType P = EntryType::POINTS;
    const EntryType M = EntryType::PARTICIPATION;
    const EntryType N = EntryType::NOTE;
    // The last two columns are the automatic and the effective grade. A hand value replaces the
    // effective grade only: 12 of 40 points remain an automatic 5 beside a hand-entered 1.0. For
    // participation the hand value is ignored and the symbol decides. An excuse empties the
    // effective grade but leaves the automatic one.
    const Case cases[] = {
        {"points grade", P, "40", {}, "32", "", false, "2", "2"},
        {"hand value overrides points", P, "40", "1.0", "12", "", false, "5", "1.0"},
        {"no maximum, no automatic grade", P, {}, {}, "30", "", false, "nothing", "nothing"},
        {"no maximum, hand value counts", P, {}, "2.0", "30", "", false, "nothing", "2.0"},
        {"points without points", P, "40", {}, {}, "", false, "nothing", "nothing"},
        {"stale hand value ignored", M, {}, "1.0", {}, "~-", false, "4", "4"},
        {"excused symbol", M, {}, {}, {}, "+", true, "1", "nothing"},
        {"excused points", P, "40", {}, "36", "", true, "1", "nothing"},
        {"excused hand value", N, {}, "2.0", {}, "", true, "nothing", "nothing"},
        {"empty symbol", M, {}, {}, {}, "", false, "nothing", "nothing"},
        {"unknown symbol", M, {}, {}, {}, "x", false, "nothing", "nothing"},
        {"note ignores points", N, "40", {}, "36", "", false, "nothing", "nothing"},
        {"note hand value", N, {}, "3.0", {}, "", false, "nothing", "3.0"},
        {"plus", M, {}, {}, {}, "+", false, "1", "1"},
        {"plus neutral", M, {}, {}, {}, "+~", false, "2", "2"},
        {"neutral", M, {}, {}, {}, "~", false, "3", "3"},
        {"neutral minus", M, {}, {}, {}, "~-", false, "4", "4"},
        {"minus", M, {}, {}, {}, "-", false, "5", "5"},
    };
    for (const Case& c : cases) {
        Assessment assessment = assessment_with(c.max_points, "1.00");
        Grade grade;
        // Set only when the case gives one, because a missing value differs from zero: 0 points
        // make a 5, no points make no grade.
        if (c.value)
            grade.value = dec(*c.value);
        if (c.points)
            grade.points = dec(*c.points);
        grade.participation_symbol = c.symbol;
        grade.is_excused = c.excused;
        EXPECT_EQ(text_of(automatic_value(grade, assessment, c.type)), c.automatic) << c.name;
        EXPECT_EQ(text_of(effective_value(grade, assessment, c.type)), c.effective) << c.name;
    }
}

TEST(EntryTypeOfAssessment, ComesFromItsOwnCategoryOnly) {
    GradeCategory category;
    category.id = 7;
    category.entry_type = EntryType::PARTICIPATION;
    Assessment assessment;
    assessment.category_id = 7;
    EXPECT_EQ(entry_type(assessment, category), EntryType::PARTICIPATION);
    // The category passed in is no longer the assessment's own. Its entry type would select the
    // wrong rule, so the mismatch is reported as a logic error and no type is returned.
    assessment.category_id = 8;
    EXPECT_THROW(entry_type(assessment, category), std::logic_error);
}

}  // namespace
}  // namespace pennrix::records
