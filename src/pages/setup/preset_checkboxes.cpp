/*
 * Draws the category preset checkboxes and places them inside an otherwise ordinary form. They are
 * not fields of the form object: their ticks are read straight from the request and handed back in
 * when the form is drawn, so a rejected POST keeps the user's selection.
 */
#include "pages/setup/preset_checkboxes.h"

#include <algorithm>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "services/category_presets.h"
#include "web/context.h"
#include "web/form.h"
#include "web/html.h"

namespace pennrix::pages::setup {

namespace {

constexpr const char* FIELD = "category_presets";

// The running index gives each checkbox its own id, which its label refers to. A ticked key that
// matches no preset has no effect.
std::string checkboxes(const std::vector<std::string>& ticked) {
    std::string html = fmt::format(
        "<fieldset class=\"field field-{0} choice-group\"><legend>Kategorien anlegen</legend>",
        FIELD);
    int index = 0;
    for (const auto& preset : services::CATEGORY_PRESETS) {
        bool on = std::find(ticked.begin(), ticked.end(), preset.key) != ticked.end();
        html += fmt::format(
            "<label for=\"id_{0}_{1}\"><input type=\"checkbox\" name=\"{0}\" id=\"id_{0}_{1}\" "
            "value=\"{2}\"{3}> {4}</label>",
            FIELD, index++, web::html_escape(preset.key), on ? " checked" : "",
            web::html_escape(preset.label));
    }
    return html + "</fieldset>";
}

}  // namespace

// After a POST the defaults are not consulted, so clearing all boxes is respected when the form is
// shown again.
std::vector<std::string> ticked_presets(const web::Request& request) {
    if (request.method != "POST")
        return services::default_category_presets();
    return request.form.get_all(FIELD);
}

nlohmann::ordered_json form_view_with_presets(const web::Form& form,
                                              const std::vector<std::string>& ticked,
                                              const std::string& before,
                                              web::RequestContext& context) {
    std::string html = web::csrf_hidden_input(context.csrf_token());
    if (!form.form_errors().empty()) {
        html += "<ul class=\"errorlist nonfield\">";
        for (const auto& message : form.form_errors())
            html += "<li>" + web::html_escape(message) + "</li>";
        html += "</ul>";
    }
    for (const auto& field : form.fields()) {
        // If no field has the name in `before`, the checkboxes are not drawn at all.
        if (field.name() == before)
            html += checkboxes(ticked);
        html += form.render_field(field.name());
    }
    return {{"html", html}, {"multipart", false}, {"has_errors", form.has_errors()}};
}

}  // namespace pennrix::pages::setup
