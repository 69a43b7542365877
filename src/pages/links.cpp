/*
 * Asks the router for the name before building the URL, so an unknown route yields an empty
 * string.
 */
#include "pages/links.h"

#include "web/context.h"

namespace pennrix::pages {

std::string url_if_routed(const web::RequestContext& context, std::string_view name,
                          const web::UrlArgs& params, const web::UrlArgs& query) {
    if (!context.router().contains(name))
        return {};
    return context.url_for(name, params, query);
}

}  // namespace pennrix::pages
