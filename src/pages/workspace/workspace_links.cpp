/*
 * Turns a subject's optional class id into a link: the id becomes the route parameter, and the
 * query is dropped when the dashboard is chosen.
 */
#include "pages/workspace/workspace_links.h"

#include "web/context.h"

namespace pennrix::pages::workspace {

std::string subject_workspace_url(const web::RequestContext& context,
                                  const records::ClassGroup& group, const web::UrlArgs& query) {
    if (!group.school_class_id)
        return context.url_for("dashboard");
    return context.url_for("school_class_detail", {{"school_class_id", *group.school_class_id}},
                           query);
}

}  // namespace pennrix::pages::workspace
