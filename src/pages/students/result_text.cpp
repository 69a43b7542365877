#include "pages/students/result_text.h"

#include "core/number_format.h"
#include "services/grading/standing_explanation.h"

namespace pennrix::pages {

std::string grade_with_word(const core::Decimal& grade) {
    const std::string_view word = services::grade_word(grade);
    const std::string number = core::format_decimal_de_shortest(grade);
    return word.empty() ? number : number + " (" + std::string(word) + ")";
}

std::string parent_result_text(const records::Grade& grade, const records::Assessment& assessment,
                               records::EntryType entry_type,
                               const std::optional<core::Decimal>& value) {
    if (grade.is_excused)
        return "entschuldigt";
    const std::string arrow = value ? " → " + grade_with_word(*value) : "";
    if (entry_type == records::EntryType::PARTICIPATION) {
        if (grade.participation_symbol.empty())
            return "kein Eintrag";
        return "„" + grade.participation_symbol + "“" + arrow;
    }
    if (entry_type == records::EntryType::POINTS && grade.points) {
        const std::string points = core::format_decimal_de_shortest(*grade.points);
        if (!assessment.max_points || assessment.max_points->is_zero())
            return points + " P." + arrow;
        const core::Decimal percent = (*grade.points * 100 / *assessment.max_points).quantize(1);
        return points + "/" + core::format_decimal_de_shortest(*assessment.max_points) + " P. (" +
               core::format_decimal_de_shortest(percent) + " %)" + arrow;
    }
    return value ? grade_with_word(*value) : std::string("kein Eintrag");
}

}  // namespace pennrix::pages
