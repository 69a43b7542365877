// History lines as the pages show them: texts, links to the records that still exist, the grade
// effect and the undo buttons of result changes.
#pragma once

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
// record's page while it exists); `effect`; and `undo`: on the first line of a result change the HTML
// of its "Rückgängig" form, on the first line of a column save of several results also the form
// that takes the whole save back. `return_fields` go into every undo form as hidden fields
// (where the undo leads back to).
nlohmann::ordered_json history_lines_json(web::RequestContext& context,
                                          const std::vector<services::HistoryLine>& lines,
                                          const web::UrlArgs& return_fields);

// Lines a record's page lists of its own history.
inline constexpr std::size_t HISTORY_BLOCK_LIMIT = 10;

// The newest lines of the search for a block on a record's page: `rows` (as above), `has_rows`,
// `all_url` (the change history filtered by `filter_query`) and `has_more` when it holds more.
nlohmann::ordered_json history_block(web::RequestContext& context,
                                     const records::HistorySearch& search,
                                     const web::UrlArgs& filter_query,
                                     const web::UrlArgs& return_fields);

// The grade page's block: the assessment's newest result changes (undo leads back there).
nlohmann::ordered_json assessment_results_block(web::RequestContext& context,
                                                std::int64_t assessment_id);
// The student page's block: the student's newest result and final-grade changes.
nlohmann::ordered_json student_grades_block(web::RequestContext& context, std::int64_t student_id);

}  // namespace pennrix::pages::history
