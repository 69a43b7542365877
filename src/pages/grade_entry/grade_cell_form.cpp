#include "pages/grade_entry/grade_cell_form.h"

#include <fmt/format.h>

#include "core/number_format.h"
#include "pages/grade_entry/result_state.h"
#include "web/html.h"

namespace pennrix::pages::grade_entry {

namespace {

using records::EntryType;

// Plain numbers for data attributes and the grade choice ("17.5", "2").
std::string plain_number(const core::Decimal& value) {
    const std::string plain = value.str();
    return std::string(core::without_trailing_zeros(plain));
}

std::string errors_html(const web::Form& form, std::string_view name) {
    std::string html;
    for (const auto& message : form.errors(name))
        html += "<li>" + web::html_escape(message) + "</li>";
    // A field without errors adds no markup at all, not even an empty list, so callers can append
    // the result unconditionally.
    return html.empty() ? html : "<ul class=\"errorlist\">" + html + "</ul>";
}

std::string symbol_radios(const web::Form& form) {
    std::string name = web::html_escape(form.html_name("participation_symbol"));
    std::string current = form.display_value("participation_symbol");
    std::string html =
        "<span class=\"symbol-choice\" role=\"radiogroup\" aria-label=\"Mitarbeit\">";
    html += fmt::format(
        "<label class=\"symbol-radio\"><input type=\"radio\" name=\"{}\" value=\"\"{}> "
        "leer</label>",
        name, current.empty() ? " checked" : "");
    for (const auto& symbol : records::PARTICIPATION_VALUES) {
        std::string text(symbol.symbol);
        html += fmt::format(
            "<label class=\"symbol-radio\"><input type=\"radio\" name=\"{}\" value=\"{}\" "
            "data-grade=\"{}\"{}> {}</label>",
            name, web::html_escape(text), symbol.grade, current == text ? " checked" : "",
            web::html_escape(text));
    }
    return html + "</span>" + errors_html(form, "participation_symbol");
}

// A text entry, not a number entry: arrow keys and the mouse wheel must never change what was
// typed, and "12,5" must not become 125 in a browser set to another language.
std::string points_entry(const web::Form& form, const records::Assessment& assessment) {
    std::string name = form.html_name("points");
    std::string max = assessment.max_points
                          ? fmt::format(" data-max=\"{}\"", plain_number(*assessment.max_points))
                          : "";
    return fmt::format(
               "<input type=\"text\" class=\"cell-points\" name=\"{0}\" id=\"id_{0}\" "
               "value=\"{1}\" inputmode=\"decimal\" autocomplete=\"off\" size=\"6\"{2} "
               "aria-label=\"Punkte\" data-column=\"points\">",
               web::html_escape(name), web::html_escape(form.display_value("points")), max) +
           errors_html(form, "points");
}

std::string value_choice(const web::Form& form) {
    std::string name = form.html_name("value");
    std::string current = form.display_value("value");
    // The current text is parsed so that the comparison below is between numbers and not
    // spellings. Text that is no number matches none of the five grades.
    auto current_value = core::parse_decimal_input(current);
    std::string html = fmt::format(
        "<select class=\"cell-value\" name=\"{0}\" id=\"id_{0}\" aria-label=\"Note\" "
        "data-column=\"value\"><option value=\"\">-</option>",
        web::html_escape(name));
    // Tracks whether the current value already has an option. An empty value counts as shown,
    // because the "-" option stands for it. With "2" the loop marks option 2; with "2.5" nothing
    // matches and the extra option after the loop is added, so saving the row again does not
    // silently drop the grade.
    bool shown = current.empty();
    for (int grade = 1; grade <= 5; ++grade) {
        bool selected = current_value && *current_value == core::Decimal(grade);
        shown = shown || selected;
        html += fmt::format("<option value=\"{0}\"{1}>{0}</option>", grade,
                            selected ? " selected" : "");
    }
    // A grade between the whole ones (2.5), or what was typed, stays visible and selected.
    if (!shown)
        html +=
            fmt::format("<option value=\"{0}\" selected>{0}</option>", web::html_escape(current));
    return html + "</select>" + errors_html(form, "value");
}

}  // namespace

web::Form grade_cell_form(std::int64_t student_id, const records::Grade& grade,
                          const records::Assessment& assessment) {
    web::Form form(std::to_string(student_id));
    auto& value = form.add_decimal("value", "Note", 2, 1).optional();
    value.min(core::Decimal(1)).max(core::Decimal(5));
    auto& points = form.add_decimal("points", "Punkte", 6, 2).optional().min(core::Decimal(0));
    // Without trailing zeros, so that the message reads "… gleich 24 sein.".
    if (assessment.max_points)
        points.max(core::Decimal::parse(plain_number(*assessment.max_points)).value());
    std::vector<web::Choice> symbols = {{"", "leer"}};
    for (const auto& symbol : records::PARTICIPATION_VALUES)
        symbols.push_back({std::string(symbol.symbol), std::string(symbol.symbol)});
    auto& symbol = form.add_choice("participation_symbol", "Mitarbeit", symbols).optional();
    auto& excused = form.add_boolean("is_excused", "Entschuldigt");
    auto& comment = form.add_long_text("comment", "Kommentar").optional();
    if (grade.value)
        value.initial(plain_number(*grade.value));
    if (grade.points)
        points.initial(core::format_decimal_de_shortest(*grade.points));
    symbol.initial(grade.participation_symbol);
    excused.initial(grade.is_excused ? "1" : "");
    comment.initial(grade.comment);
    return form;
}

void apply_grade_cell(const web::Form& form, EntryType entry_type, records::Grade& grade) {
    // Call this only after the form was found valid. Every field is read first, whatever the entry
    // type; the clearing below then removes values that were posted or stored earlier but do not
    // fit the type.
    grade.value = form.decimal("value");
    grade.points = form.decimal("points");
    grade.participation_symbol = form.text("participation_symbol");
    grade.is_excused = form.boolean("is_excused");
    grade.comment = form.text("comment");
    // Brings the number to the fixed count of decimal places used for grades, before it is saved
    // or compared with the earlier state.
    if (grade.value)
        grade.value = grade.value->quantize(records::GRADE_VALUE_PLACES);
    if (grade.points)
        grade.points = grade.points->quantize(records::POINTS_PLACES);
    // For points, both points and grade survive and the symbol goes. For participation, points and
    // grade go and the symbol stays. The excused mark and the comment are kept for every type.
    if (entry_type != EntryType::POINTS)
        grade.points.reset();
    if (entry_type == EntryType::PARTICIPATION)
        grade.value.reset();
    else
        grade.participation_symbol.clear();
}

GradeCellWidgets grade_cell_widgets(const web::Form& form, const records::Grade& grade,
                                    const records::Assessment& assessment, EntryType entry_type) {
    GradeCellWidgets widgets;
    widgets.shown_state = fmt::format("<input type=\"hidden\" name=\"{}\" value=\"{}\">",
                                      web::html_escape(form.html_name(SHOWN_STATE_FIELD)),
                                      web::html_escape(result_state(grade, entry_type)));
    if (entry_type == EntryType::PARTICIPATION) {
        widgets.symbol = symbol_radios(form);
    } else {
        if (entry_type == EntryType::POINTS)
            widgets.points = points_entry(form, assessment);
        widgets.value = value_choice(form);
    }
    std::string excused = form.html_name("is_excused");
    std::string ticked = form.display_value("is_excused");
    bool on = !ticked.empty() && ticked != "0" && ticked != "false";
    widgets.excused = fmt::format(
        "<label><input type=\"checkbox\" name=\"{0}\" id=\"id_{0}\"{1}> entschuldigt</label>",
        web::html_escape(excused), on ? " checked" : "");
    std::string comment = form.html_name("comment");
    widgets.comment =
        fmt::format(
            "<input type=\"text\" name=\"{0}\" id=\"id_{0}\" value=\"{1}\" "
            "aria-label=\"Kommentar\" placeholder=\"Kommentar\">",
            web::html_escape(comment), web::html_escape(form.display_value("comment"))) +
        errors_html(form, "comment");
    return widgets;
}

}  // namespace pennrix::pages::grade_entry
