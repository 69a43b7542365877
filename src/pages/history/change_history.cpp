/*
 * Fetches a limited number of history rows, turns each into a JSON object of display texts and
 * renders them. The handler keeps no state and writes nothing.
 */
#include "pages/history/change_history.h"

#include <nlohmann/json.hpp>

#include "services/history/history_rows.h"
#include "services/history/object_types.h"
#include "web/context.h"
#include "web/router.h"

namespace pennrix::pages::history {

web::Response change_history(web::RequestContext& context) {
    auto rows = services::change_history_rows(context.db(), services::HISTORY_LIMIT);
    // Created as an array from the start, so an empty history reaches the template as an empty
    // list and not as null.
    auto list = nlohmann::ordered_json::array();
    for (const auto& row : rows) {
        // The time is converted to local display text here; the other fields pass through
        // unchanged.
        list.push_back({{"changed_at", row.changed_at.local_display()},
                        {"kind", row.kind},
                        {"object", row.object},
                        {"context", row.context},
                        {"label", row.label},
                        {"old", row.old_value},
                        {"new", row.new_value}});
    }
    // The limit goes along so the template can name the same number the query used.
    return context.render("grades/change_history.html", {{"title", "Änderungsverlauf"},
                                                         {"rows", list},
                                                         {"has_rows", !rows.empty()},
                                                         {"limit", services::HISTORY_LIMIT}});
}

void add_history_routes(web::Router& router) {
    router.add("change_history", "/verlauf/", web::MethodRule::Any, change_history);
}

}  // namespace pennrix::pages::history
