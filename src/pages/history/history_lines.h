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

// One object per line: the history row's keys (`changed_at`, `kind`, `object`, `context`,
// `label`, `old`, `new`), the links `student_url`, `object_url`, `context_url` (empty when the
// record is gone), `student`, `effect`, and `undo`: on the first line of a result change the HTML
// of its "Rückgängig" form, on the first line of a column save of several results also the form
// that takes the whole save back. `return_fields` go into every undo form as hidden fields
// (where the undo leads back to).
nlohmann::ordered_json history_lines_json(web::RequestContext& context,
                                          const std::vector<services::HistoryLine>& lines,
                                          const web::UrlArgs& return_fields);

}  // namespace pennrix::pages::history
