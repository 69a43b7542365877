#include "pages/grade_entry/result_state.h"

#include <gtest/gtest.h>

namespace pennrix::pages::grade_entry {
namespace {

using records::EntryType;

records::Grade result(const char* value, const char* points, const char* symbol,
                      bool excused = false, const char* comment = "") {
    records::Grade grade;
    if (*value)
        grade.value = core::Decimal::parse(value);
    if (*points)
        grade.points = core::Decimal::parse(points);
    grade.participation_symbol = symbol;
    grade.is_excused = excused;
    grade.comment = comment;
    return grade;
}

TEST(ResultState, EqualAsTheTeacherSeesItAndDescribedInGerman) {
    const struct {
        records::Grade grade;
        EntryType type;
        std::string description;
    } cases[] = {
        {result("", "18.50", ""), EntryType::POINTS, "18,5 Punkte"},
        {result("2.0", "18.5", ""), EntryType::POINTS, "18,5 Punkte, Note 2"},
        {result("3.0", "", ""), EntryType::NOTE, "Note 3"},
        // A stale symbol of a note result is no part of what the teacher sees.
        {result("", "", "+"), EntryType::NOTE, "leer"},
        {result("", "", "+~"), EntryType::PARTICIPATION, "+~"},
        {result("", "", "", true, "krank"), EntryType::NOTE, "leer, entschuldigt, „krank“"},
    };
    for (const auto& each : cases)
        EXPECT_EQ(describe_result_state(result_state(each.grade, each.type)), each.description);

    // 18.5 and 18.50 are the same result; a changed comment is not.
    EXPECT_EQ(result_state(result("", "18.5", ""), EntryType::POINTS),
              result_state(result("", "18.50", ""), EntryType::POINTS));
    EXPECT_NE(result_state(result("2", "", ""), EntryType::NOTE),
              result_state(result("2", "", "", false, "gut"), EntryType::NOTE));
    // A state sent back altered is read as unknown, never trusted.
    for (const char* sent : {"", "[1,2]", "{\"a\":1}", "[\"\",\"\",\"\",\"ja\",\"\"]"})
        EXPECT_EQ(describe_result_state(sent), "unbekannt") << sent;
}

}  // namespace
}  // namespace pennrix::pages::grade_entry
