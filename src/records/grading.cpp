/*
 * Builds the display texts of the grading records; for a result it asks effective_value for the
 * grade that counts.
 */
#include "records/grading.h"

#include "records/grade_computation.h"

namespace pennrix::records {

std::string text_form(const GradeScaleTemplate& scale) {
    return scale.name;
}
std::string text_form(const GradeCategory& category) {
    return category.name;
}
std::string text_form(const Assessment& assessment) {
    return assessment.title;
}

std::string text_form(const Grade& grade, const Student& student, const Assessment& assessment,
                      EntryType entry_type) {
    auto value = effective_value(grade, assessment, entry_type);
    // Shows the decimal as it is: a hand-entered grade reads "2.0", an automatic one "2".
    return text_form(student) + " - " + assessment.title + ": " + (value ? value->str() : "-");
}

}  // namespace pennrix::records
