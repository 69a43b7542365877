#include "pages/history/change_history.h"

#include <nlohmann/json.hpp>

#include "pages/history/grade_undo_pages.h"
#include "pages/history/history_filter_form.h"
#include "pages/history/history_filters.h"
#include "pages/history/history_lines.h"
#include "services/history/history_view.h"
#include "services/history/object_types.h"
#include "web/context.h"
#include "web/router.h"

namespace pennrix::pages::history {

web::Response change_history(web::RequestContext& context) {
    HistoryFilters filters = read_history_filters(context.request().query);
    services::HistoryPage page;
    if (!filters.matches_nothing)
        page = services::history_page(context.db(), filters.search, services::HISTORY_LIMIT);
    std::string older_url;
    if (page.older) {
        web::UrlArgs query = filters.query;
        for (auto& pair : older_page_query(*page.older))
            query.push_back(std::move(pair));
        older_url = context.url_for("change_history", {}, query);
    }
    std::string rows = history_table_rows(context, page.lines, filters.query);
    bool filtered = filters.any() || filters.matches_nothing;
    bool older_page = filters.search.before.has_value();
    return context.render("grades/change_history.html",
                          {{"title", "Änderungsverlauf"},
                           {"rows", std::move(rows)},
                           {"has_rows", !page.lines.empty()},
                           {"limit", services::HISTORY_LIMIT},
                           {"is_filtered", filtered},
                           {"is_older_page", older_page},
                           {"newest_url", context.url_for("change_history", {}, filters.query)},
                           {"filter", history_filter_form(context.db(), filters)},
                           {"reset_url", context.url_for("change_history")},
                           {"older_url", older_url},
                           {"csrf_token", context.csrf_token()}});
}

void add_history_routes(web::Router& router) {
    router.add("change_history", "/verlauf/", web::MethodRule::Any, change_history);
    router.add("grade_change_undo", "/verlauf/noten/<int:audit_id>/rueckgaengig/",
               web::MethodRule::PostOnly, grade_change_undo);
    router.add("grade_save_undo", "/verlauf/noten/<int:audit_id>/speicherung-rueckgaengig/",
               web::MethodRule::PostOnly, grade_save_undo);
}

}  // namespace pennrix::pages::history
