// The template values of a column of results as an entry table, shared by the class workspace
// and the grade page: one row per student with its widgets, the grade the result gives, its
// errors or conflict, and what the entry script needs to show grades while typing.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include "pages/grade_entry/grade_column.h"
#include "records/grading.h"

namespace pennrix::web {
class RequestContext;
}

namespace pennrix::pages::grade_entry {

// Values: `rows` (per student `student_name`, `student_id`, the widgets `symbol`, `points`,
// `value`, `excused`, `comment`, `shown_state`, `generated`
// (the grade from points or symbol, decimal comma), `percent` (of the maximum points), `filled`,
// `has_errors`, `conflict`, `comment_text`), `has_rows`, `has_errors`, `has_conflicts`,
// `saved_message` (what a save that came back for some rows stored of the others), `row_count`,
// `filled_count`, `entry_type`, `max_points` and `thresholds` (for data attributes: "17.5",
// "18;16;13;10"), and `table`: the table itself ("grades/grade_entry_table.html"), which both pages
// put into their own form.
nlohmann::ordered_json entry_table_json(const web::RequestContext& context,
                                        const records::Assessment& assessment,
                                        records::EntryType entry_type, const GradeColumn& column);

}  // namespace pennrix::pages::grade_entry
