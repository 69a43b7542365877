// History lines as the pages show them: texts, links to the records that still exist, the grade
// effect and the undo buttons of result changes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "services/history/history_view.h"
#include "web/url.h"

namespace pennrix::web {
class RequestContext;
}

namespace pennrix::pages::history {

// One object per line: the history row's texts `changed_at`, `kind`, `label`, `old`, `new`; the
// HTML cells `student_cell`, `object_cell`, `context_cell` (the escaped text, a link to the
// record's page while it exists); `effect`; and `undo`: on the first line of a result change the
// HTML of its "Rückgängig" form, on the first line of a column save of several results also the
// form that takes the whole save back. `return_fields` go into every undo form as hidden fields
// (where the undo leads back to).
nlohmann::ordered_json history_lines_json(web::RequestContext& context,
                                          const std::vector<services::HistoryLine>& lines,
                                          const web::UrlArgs& return_fields);

// The same cells as the `<tr>` rows of the history table, built without a view model: a page
// of 500 lines spends most of its time there otherwise. The rows are joined by line breaks.
std::string history_table_rows(web::RequestContext& context,
                               const std::vector<services::HistoryLine>& lines,
                               const web::UrlArgs& return_fields);

// Lines a record's page lists of its own history.
inline constexpr std::size_t HISTORY_BLOCK_LIMIT = 10;

// The grade page's block (HTML of "grades/history_block.html"): the assessment's newest result
// changes, each with its undo, which leads back to the grade page.
std::string assessment_results_block(web::RequestContext& context, std::int64_t assessment_id);
// The student page's block: the student's newest result and final-grade changes.
std::string student_grades_block(web::RequestContext& context, std::int64_t student_id);

}  // namespace pennrix::pages::history
