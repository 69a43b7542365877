/*
 * Checks the short text shown for one grade, with a table of cases run through grade_display. The
 * entry type decides which fields of the grade are used, and the assessment's maximum decides
 * whether points can be turned into a grade.
 */
#include "services/grading/grade_display.h"

#include <gtest/gtest.h>

#include "unit/records/records_test_support.h"

namespace pennrix::services {
namespace {

using records::EntryType;
using records::testing::dec;

// 18 of 20 points are 90 %, shown as grade 1; a grade entered by hand replaces the computed one.
// Without a maximum there is no percentage, so the points stand alone. Excused overrides whatever
// was entered. Participation shows the symbol and ignores the value: "1.0" without a symbol still
// gives "-".
TEST(GradeDisplay, ShowsWhatWasEnteredAndWhatCounts) {
    records::Assessment with_max;
    with_max.max_points = dec("20.00");
    records::Assessment without_max;
    struct Case {
        const char* name;
        EntryType type;
        const records::Assessment* assessment;
        std::optional<const char*> value;
        std::optional<const char*> points;
        const char* symbol;
        bool excused;
        const char* shown;
    };
    const Case cases[] = {
        {"points and computed grade",
         EntryType::POINTS,
         &with_max,
         {},
         "18.00",
         "",
         false,
         "18.00 / 1"},
        {"points and grade by hand", EntryType::POINTS, &with_max, "2.0", "18.00", "", false,
         "18.00 / 2.0"},
        {"excused whatever entered", EntryType::POINTS, &with_max, "2.0", "18.00", "", true, "-"},
        {"points without maximum", EntryType::POINTS, &without_max, {}, "7.50", "", false, "7.50"},
        {"grade by hand, no points", EntryType::POINTS, &with_max, "3.0", {}, "", false, "3.0"},
        {"nothing in points", EntryType::POINTS, &with_max, {}, {}, "", false, "-"},
        {"symbol", EntryType::PARTICIPATION, &without_max, "1.0", {}, "+~", false, "+~"},
        {"no symbol", EntryType::PARTICIPATION, &without_max, "1.0", {}, "", false, "-"},
        {"note", EntryType::NOTE, &without_max, "4.0", {}, "", false, "4.0"},
        {"empty note", EntryType::NOTE, &without_max, {}, {}, "", false, "-"},
    };
    for (const Case& c : cases) {
        records::Grade grade;
        // Set only where the case has one, so that a missing value stays different from zero.
        if (c.value)
            grade.value = dec(*c.value);
        if (c.points)
            grade.points = dec(*c.points);
        grade.participation_symbol = c.symbol;
        grade.is_excused = c.excused;
        EXPECT_EQ(grade_display(&grade, *c.assessment, c.type), c.shown) << c.name;
    }
    // No grade stored at all looks the same as an empty one.
    EXPECT_EQ(grade_display(nullptr, with_max, EntryType::POINTS), "-");
}

}  // namespace
}  // namespace pennrix::services
