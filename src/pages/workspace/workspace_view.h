// The class workspace as plain data: the subject's assessments by category with their quick
// forms, the selected category and assessment, the results being entered, the final grades.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include "pages/grade_entry/grade_column.h"
#include "pages/workspace/workspace_selection.h"
#include "records/grading.h"
#include "services/grading/standing.h"
#include "web/form.h"

namespace pennrix::db {
class Connection;
}
namespace pennrix::pages::workspace {

struct CategorySection {
    records::GradeCategory category;
    std::vector<records::Assessment> assessments;  // in the term view
    web::Form assessment_form;
};

// What a POST that does not redirect hands to the page: a quick form with its errors, or a
// column of results with its errors.
struct WorkspaceOverrides {
    std::optional<std::int64_t> quick_form_category_id;
    std::optional<web::Form> quick_form;
    std::optional<records::Assessment> failed_assessment;
    std::optional<grade_entry::GradeColumn> failed_column;
};

struct WorkspaceView {
    WorkspaceSelection selection;
    std::vector<records::GradeScaleTemplate> scales;  // by name
    // All assessments of the subject in both terms: newest date first, then category name, title.
    std::vector<records::Assessment> assessments;
    std::vector<CategorySection> category_sections;  // one per category, by name
    std::optional<std::size_t> selected_section;     // index into category_sections
    std::optional<records::Assessment> selected_assessment;
    std::optional<records::EntryType> selected_entry_type;
    std::optional<grade_entry::GradeColumn> grade_rows;
    std::map<std::int64_t, records::FinalGrade> final_grades;  // by student id
    // Every student's standings over all categories of the subject, by student id, in the
    // sections that show them (empty elsewhere); the category averages follow the term view (all
    // terms in the final-grades section).
    std::map<std::int64_t, services::StudentStandingRow> standings;

    const records::GradeCategory* category_of(const records::Assessment& assessment) const;
};

// Whether a section of the workspace shows the class's standings.
bool shows_standings(std::string_view section);

// Builds the page for the selection (nothing but the selection without a subject). Opening an
// assessment creates the missing empty results of its students.
WorkspaceView build_workspace_view(db::Connection& db, WorkspaceSelection selection,
                                   WorkspaceOverrides overrides = {});

}  // namespace pennrix::pages::workspace
