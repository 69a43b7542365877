/*
 * Holds the parts of the edit page that do not depend on the record type, so they stay out of the
 * edit_view template that calls them. posts_form_data decides whether a request fills the form.
 * render_edit_form shows the page on GET, and again when a POST did not pass the checks.
 */
#include "pages/manage/edit_flow.h"

#include <nlohmann/json.hpp>

#include "services/history/history_rows.h"
#include "web/form_view.h"

namespace pennrix::pages::manage {

// A POST with neither fields nor files is treated like a GET: the form stays unbound and the page
// is simply shown.
bool posts_form_data(const web::Request& request) {
    return request.method == "POST" && (!request.form.empty() || !request.files.empty());
}

web::Response render_edit_form(web::RequestContext& context, const web::Form& form,
                               const std::string& title, const std::string& subtitle,
                               const std::string& back_url,
                               const std::optional<std::string>& delete_url, bool has_files,
                               std::string_view object_type, std::int64_t object_id) {
    // Created as an array so that a record without history yields an empty list instead of null.
    nlohmann::ordered_json history = nlohmann::ordered_json::array();
    for (const auto& row : services::record_history(context.db(), object_type, object_id)) {
        history.push_back({{"changed_at", row.changed_at.local_display()},
                           {"kind", row.kind},
                           {"object", row.object},
                           {"context", row.context},
                           {"label", row.label},
                           {"old", row.old_value},
                           {"new", row.new_value}});
    }
    auto form_values = web::form_view(form, context);
    // Only a page that carries files is sent as multipart.
    form_values["multipart"] = has_files && form.is_multipart();
    // The order of the last two entries matters: has_history must be read before history is moved
    // out, as a moved-from JSON value is null and counts as empty.
    nlohmann::ordered_json view = {{"form", std::move(form_values)},
                                   {"title", title},
                                   {"subtitle", nullptr},
                                   {"back_url", back_url},
                                   {"delete_url", nullptr},
                                   {"has_files", has_files},
                                   {"has_history", !history.empty()},
                                   {"history", std::move(history)}};
    // Null rather than empty text, which a Mustache section would show.
    if (!subtitle.empty())
        view["subtitle"] = subtitle;
    if (delete_url)
        view["delete_url"] = *delete_url;
    return context.render("grades/form.html", view);
}

}  // namespace pennrix::pages::manage
