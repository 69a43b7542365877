// The filter form of the change history: the choices offered and the values chosen.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include "pages/history/history_filters.h"

namespace pennrix::db {
class Connection;
}
namespace pennrix::pages::history {

// `classes`, `subjects` (of the chosen class), `students` (of the chosen class), `assessments`
// (of the chosen subject), `kinds`, each a list of `value`, `label`, `selected`; `from`, `until`,
// `text` as given; `fixed` the chosen filters the lists do not offer (kept as hidden fields and
// named beside the form).
nlohmann::ordered_json history_filter_form(db::Connection& db, const HistoryFilters& filters);

}  // namespace pennrix::pages::history
