// The full assessment forms: a new assessment of a subject, and the edit of an existing one.
#pragma once

#include <optional>
#include <vector>

#include "records/grading.h"
#include "web/form.h"

namespace pennrix::db {
class Connection;
}
namespace pennrix::pages::assessments {

// What the forms choose from.
struct AssessmentChoices {
    std::vector<records::GradeCategory> categories;   // offered, by name
    std::vector<records::GradeScaleTemplate> scales;  // by name
};

// A new assessment: every field, the term preset with the subject's active term.
web::Form assessment_form(const AssessmentChoices& choices, records::Term active_term);

// The categories the edit may choose: the active ones of the current entry type, plus the current
// category even when inactive.
std::vector<records::GradeCategory> edit_categories(
    const std::vector<records::GradeCategory>& subject_categories,
    const records::GradeCategory& current);

// An existing assessment, pre-filled; without the points-only fields unless it is a points
// assessment.
web::Form assessment_edit_form(const AssessmentChoices& choices,
                               const records::Assessment& assessment,
                               records::EntryType entry_type);

// Validates the bound form (maximum points for points, descending thresholds, and for an edit
// no result above the new maximum) and applies it with the chosen template to `assessment`.
// False, with the errors in the form and `assessment` untouched, when invalid.
bool validate_and_apply(web::Form& form, const AssessmentChoices& choices, db::Connection& db,
                        records::Assessment& assessment, bool is_edit);

}  // namespace pennrix::pages::assessments
