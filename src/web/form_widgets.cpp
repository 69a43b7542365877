// The HTML of a form's fields: label, input with the value kept, help text and errors.
#include <fmt/format.h>

#include "web/form.h"
#include "web/html.h"

namespace pennrix::web {

namespace {

// No errors give an empty string, so no empty list appears in the page. The class goes in
// unescaped and must be a fixed name, whereas messages are escaped because some quote submitted
// text.
std::string error_list(const std::vector<std::string>& errors, std::string_view css_class) {
    if (errors.empty())
        return {};
    std::string html = fmt::format("<ul class=\"{}\">", css_class);
    for (const auto& message : errors)
        html += "<li>" + html_escape(message) + "</li>";
    return html + "</ul>";
}

// The attributes are appended as they are: the caller must escape their values and start each with
// a space. An empty value leaves the value attribute out altogether.
std::string input(std::string_view type, const std::string& id, const std::string& name,
                  const std::string& value, const std::string& attributes) {
    std::string html = fmt::format("<input type=\"{}\" name=\"{}\" id=\"{}\"", type,
                                   html_escape(name), html_escape(id));
    if (!value.empty())
        html += " value=\"" + html_escape(value) + "\"";
    return html + attributes + ">";
}

std::string select(const Field& field, const std::string& id, const std::string& name,
                   const std::string& value, const std::string& attributes) {
    std::string html = fmt::format("<select name=\"{}\" id=\"{}\"{}>", html_escape(name),
                                   html_escape(id), attributes);
    bool has_empty = false;
    for (const auto& choice : field.choice_list())
        has_empty = has_empty || choice.value.empty();
    // Without this row the browser would preselect the first real choice in an unset field. It
    // submits an empty value, which clean_field treats as not filled in. A choice list that has
    // its own empty value keeps that one instead.
    if (!has_empty)
        html += "<option value=\"\">---------</option>";
    for (const auto& choice : field.choice_list()) {
        // If the value matches no choice, no option is marked and the browser falls back to the
        // first one.
        html += fmt::format("<option value=\"{}\"{}>{}</option>", html_escape(choice.value),
                            choice.value == value ? " selected" : "", html_escape(choice.label));
    }
    return html + "</select>";
}

// Builds one attribute string for all kinds, each part with its leading space, then lets the kind
// pick the element. The browser-side rules are a convenience; clean_field applies its own on the
// server.
std::string widget(const Field& field, const std::string& id, const std::string& name,
                   const std::string& value) {
    std::string attributes = field.required() ? " required" : "";
    if (field.length_limit())
        attributes += fmt::format(" maxlength=\"{}\"", *field.length_limit());
    if (!field.placeholder_text().empty())
        attributes += " placeholder=\"" + html_escape(field.placeholder_text()) + "\"";
    if (field.takes_several())
        attributes += " multiple";
    switch (field.kind()) {
        case FieldKind::LongText:
            return fmt::format("<textarea name=\"{}\" id=\"{}\" rows=\"{}\"{}>{}</textarea>",
                               html_escape(name), html_escape(id), field.row_count(), attributes,
                               html_escape(value));
        case FieldKind::Decimal:
            // Text, not "number": a number input throws away "2,5" with a decimal comma.
            return input("text", id, name, value, attributes + " inputmode=\"decimal\"");
        case FieldKind::Integer:
            return input("text", id, name, value, attributes + " inputmode=\"numeric\"");
        case FieldKind::Date:
            return input("date", id, name, value, attributes);
        case FieldKind::Email:
            return input("email", id, name, value, attributes);
        case FieldKind::Choice:
            return select(field, id, name, value, attributes);
        case FieldKind::Boolean: {
            bool ticked = !value.empty() && value != "0" && value != "false";
            // Passing no value makes the browser send "on" for a ticked box, which is_ticked
            // accepts. The ticked state travels in the checked attribute instead.
            return input("checkbox", id, name, "",
                         std::string(ticked ? " checked" : "") + attributes);
        }
        case FieldKind::File:
        case FieldKind::Image: {
            std::string types = field.accepted_types();
            // Only images get default types; a plain file field without configured types offers
            // every file. The attribute just filters the chooser, so clean_upload still checks the
            // picture itself.
            if (types.empty() && field.kind() == FieldKind::Image)
                types = "image/jpeg,image/png";
            if (!types.empty())
                attributes += " accept=\"" + html_escape(types) + "\"";
            // Browsers don't let a page prefill a file input, so after a failed submission the
            // file has to be chosen again.
            return input("file", id, name, "", attributes);
        }
        case FieldKind::Text:
            break;
    }
    return input("text", id, name, value, attributes);
}

}  // namespace

std::string Form::render_field(std::string_view name) const {
    const Field& shown = field(name);
    // The form is asked by the plain name, but the HTML carries the prefixed one: with prefix "a",
    // field "qty" is sent as "a-qty" and has the id "id_a-qty". This keeps ids apart when several
    // forms share a page.
    std::string sent_name = html_name(name);
    std::string id = "id_" + sent_name;
    const auto& messages = errors(name);
    std::string html = fmt::format("<div class=\"field field-{}{}\">", html_escape(sent_name),
                                   messages.empty() ? "" : " has-error");
    std::string label =
        fmt::format("<label for=\"{}\">{}</label>", html_escape(id), html_escape(shown.label()));
    // On a bound form this is the submitted text, so a rejected entry stays visible beside its
    // error.
    std::string control = widget(shown, id, sent_name, display_value(name));
    // A checkbox reads best with its label behind it.
    html += shown.kind() == FieldKind::Boolean ? control + label : label + control;
    if (!shown.help_text().empty()) {
        html += "<p class=\"help\">" + html_escape(shown.help_text()) + "</p>";
    }
    return html + error_list(messages, "errorlist") + "</div>";
}

// Gives the inside of a form only, with no form tag or submit button. The page adds those and
// needs the multipart flag from form_view to choose the encoding.
std::string Form::render(std::string_view csrf_token) const {
    std::string html = csrf_hidden_input(csrf_token);
    html += error_list(m_form_errors, "errorlist nonfield");
    // Fields appear in the order they stand in the deque.
    for (const auto& each : m_fields)
        html += render_field(each.name());
    return html;
}

}  // namespace pennrix::web
