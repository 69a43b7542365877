// The entry of one student's result in one assessment (the grade-cell form), sent with the
// student id as prefix ("12-points"), and its widgets for a column of rows.
#pragma once

#include <cstdint>
#include <string>

#include "records/grading.h"
#include "web/form.h"

namespace pennrix::pages::grade_entry {

// Unbound, pre-filled from the stored result (points with a decimal comma). Points above the
// assessment's maximum are refused, as the page's entry used to refuse them in the browser.
web::Form grade_cell_form(std::int64_t student_id, const records::Grade& grade,
                          const records::Assessment& assessment);

// Copies the cleaned values of a valid form into the result and clears what does not belong to
// the entry type: participation keeps only the symbol, points drop the symbol, note keeps only
// the value.
void apply_grade_cell(const web::Form& form, records::EntryType entry_type, records::Grade& grade);

// The row's entry fields as HTML, each with its errors; the ones the entry type does not offer
// stay empty.
struct GradeCellWidgets {
    std::string symbol;       // radio buttons, "leer" first (participation)
    std::string points;       // text entry for a decimal with comma or point (points)
    std::string value;        // grade choice "-", 1 to 5 (points, note)
    std::string excused;      // checkbox
    std::string comment;      // single-line text
    std::string shown_state;  // hidden: the result's state when shown (result_state.h)
};
// `grade` is the stored result the row was built from.
GradeCellWidgets grade_cell_widgets(const web::Form& form, const records::Grade& grade,
                                    const records::Assessment& assessment,
                                    records::EntryType entry_type);

}  // namespace pennrix::pages::grade_entry
