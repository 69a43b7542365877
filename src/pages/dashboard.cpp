/*
 * Renders the start page from its template, handing over the title and no other data.
 */
#include "pages/dashboard.h"

#include <nlohmann/json.hpp>

#include "web/context.h"

namespace pennrix::pages {

web::Response dashboard(web::RequestContext& context) {
    return context.render("grades/dashboard.html", {{"title", "Übersicht"}});
}

}  // namespace pennrix::pages
