#include "pages/students/result_text.h"

#include <gtest/gtest.h>

#include "records/grade_computation.h"

namespace pennrix::pages {
namespace {

using records::EntryType;

std::optional<core::Decimal> dec(const char* text) {
    if (text == nullptr)
        return std::nullopt;
    return core::Decimal::parse(text);
}

TEST(ParentResultText, WritesPointsPercentAndTheGradeInWords) {
    const struct {
        EntryType type;
        const char* max_points;
        const char* points;
        const char* value;  // hand-entered
        const char* symbol;
        bool excused;
        std::string text;
    } cases[] = {
        {EntryType::POINTS, "48.00", "31.00", nullptr, "", false,
         "31/48 P. (64,6 %) → 4 (Genügend)"},
        {EntryType::POINTS, "48.00", "22.50", nullptr, "", false,
         "22,5/48 P. (46,9 %) → 5 (Nicht genügend)"},
        {EntryType::POINTS, "20.00", "18.00", "2.0", "", false, "18/20 P. (90 %) → 2 (Gut)"},
        {EntryType::POINTS, nullptr, "18.00", nullptr, "", false, "18 P."},
        {EntryType::POINTS, "20.00", nullptr, "2.5", "", false, "2,5"},
        {EntryType::PARTICIPATION, nullptr, nullptr, nullptr, "-", false,
         "„-“ → 5 (Nicht genügend)"},
        {EntryType::PARTICIPATION, nullptr, nullptr, nullptr, "", false, "kein Eintrag"},
        {EntryType::NOTE, nullptr, nullptr, "1.0", "", false, "1 (Sehr gut)"},
        {EntryType::NOTE, nullptr, nullptr, "5.0", "", true, "entschuldigt"},
    };
    for (const auto& test : cases) {
        records::Assessment assessment;
        assessment.max_points = dec(test.max_points);
        records::Grade grade;
        grade.points = dec(test.points);
        grade.value = dec(test.value);
        grade.participation_symbol = test.symbol;
        grade.is_excused = test.excused;
        const auto value = records::effective_value(grade, assessment, test.type);
        EXPECT_EQ(parent_result_text(grade, assessment, test.type, value), test.text) << test.text;
    }
}

}  // namespace
}  // namespace pennrix::pages
