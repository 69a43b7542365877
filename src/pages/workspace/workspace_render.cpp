// The class workspace's template values.
#include <nlohmann/json.hpp>

#include "core/number_format.h"
#include "pages/grade_entry/entry_table.h"
#include "pages/links.h"
#include "pages/workspace/workspace_page.h"
#include "pages/workspace/workspace_standings.h"
#include "web/context.h"
#include "web/form.h"

namespace pennrix::pages::workspace {

namespace {

using nlohmann::ordered_json;

// Pairs a section's query value, which goes into links and comparisons, with the German label
// shown on its tab.
struct Tab {
    const char* section;
    const char* label;
};

// The order here is the order of the tabs on the page, since tabs_json walks the array from front
// to back.
constexpr Tab SECTION_TABS[] = {
    {SECTION_ASSESSMENTS, "Leistungen"},
    {SECTION_MATRIX, "Fachmatrix"},
    {SECTION_CATEGORIES, "Kategorien"},
    {SECTION_FINAL_GRADES, "Abschlussnoten"},
};

// Builds links that stay within the current class and subject. It holds references only, so the
// context and the selection must outlive it; render_workspace keeps it as a local beside both.
class Links {
  public:
    Links(const web::RequestContext& context, const WorkspaceSelection& selection)
        : m_context(context), m_selection(selection) {}

    // The class goes into the path and workspace_query puts fach before the given pairs, so
    // callers must not pass fach themselves. Without a selected subject the link carries just the
    // given pairs.
    std::string workspace(web::UrlArgs query) const {
        return m_context.url_for("school_class_detail",
                                 {{"school_class_id", m_selection.school_class.id}},
                                 workspace_query(m_selection, std::move(query)));
    }

  private:
    const web::RequestContext& m_context;
    const WorkspaceSelection& m_selection;
};

// These links bypass Links because that would put the current subject's fach in front, while each
// entry here needs its own. They leave out halbjahr, so apply_term_view picks the default again
// for the new subject: its active term under "leistungen", otherwise "gesamt".
ordered_json subjects_json(const WorkspaceSelection& selection,
                           const web::RequestContext& context) {
    auto list = ordered_json::array();
    for (const auto& subject : selection.subjects) {
        // With no subject selected, as after a fach that matches nothing, no entry is marked as
        // current.
        bool current = selection.class_group && selection.class_group->id == subject.id;
        list.push_back(
            {{"subject", subject.subject},
             {"current", current},
             {"url", context.url_for("school_class_detail",
                                     {{"school_class_id", selection.school_class.id}},
                                     {{"fach", subject.id}, {"bereich", selection.section}})}});
    }
    return list;
}

// Each tab passes the term view on explicitly; without it a change of section would fall back to
// that section's default term. The category and assessment are not passed on, so a tab starts with
// none requested.
ordered_json tabs_json(const WorkspaceSelection& selection, const Links& links) {
    auto tabs = ordered_json::array();
    for (const auto& tab : SECTION_TABS) {
        tabs.push_back({{"label", tab.label},
                        {"current", selection.section == tab.section},
                        {"url", links.workspace({{"halbjahr", selection.term_view},
                                                 {"bereich", tab.section}})}});
    }
    return tabs;
}

// Two separate marks can fall on different options: "selected" follows the term view being shown,
// while " (aktuell)" follows the subject's active term. With active term number 1 and term view
// "2", the labels read "1. Halbjahr (aktuell)", "2. Halbjahr" and "Ganzes Jahr", and the second
// one is selected.
ordered_json term_options_json(const WorkspaceSelection& selection) {
    auto options = ordered_json::array();
    for (const char* value : {"1", "2", "gesamt"}) {
        // The loop variable is a plain character pointer, so one side is made a std::string to
        // compare the text and not the addresses.
        std::string label =
            value == std::string("gesamt") ? "Ganzes Jahr" : std::string(value) + ". Halbjahr";
        if (selection.class_group &&
            std::to_string(records::term_number(selection.class_group->active_term)) == value)
            label += " (aktuell)";
        options.push_back(
            {{"value", value}, {"label", label}, {"selected", selection.term_view == value}});
    }
    return options;
}

std::string date_text(const core::Date& date) {
    return date.german();
}

// Shared by the list entries of a section and by the opened assessment, so both have the same
// keys. The link keeps the term view and names category and assessment: for subject 3, term view
// "1", category 12 and assessment 40 its query pairs are fach=3, halbjahr=1, bereich=leistungen,
// kategorie=12, leistung=40.
ordered_json assessment_json(const records::Assessment& assessment, bool active, const Links& links,
                             const WorkspaceSelection& selection) {
    ordered_json item = {
        {"id", assessment.id},
        {"title", assessment.title},
        {"date", date_text(assessment.date)},
        {"term", std::string(records::term_label(assessment.term))},
        {"weight", core::format_decimal_de(assessment.weight)},
        {"active", active},
        {"url", links.workspace({{"halbjahr", selection.term_view},
                                 {"bereich", SECTION_ASSESSMENTS},
                                 {"kategorie", assessment.category_id},
                                 {"leistung", assessment.id}})},
    };
    // Without a maximum the key is left out altogether, not set to null, so a reader of the values
    // has to test for its presence.
    if (assessment.max_points)
        item["max_points"] = core::format_decimal_de(*assessment.max_points);
    return item;
}

// Gives one entry per category section, inactive categories included but marked. The links name no
// leistung, so following one shows the category without an opened assessment.
ordered_json category_nav_json(const WorkspaceView& view, const Links& links) {
    auto nav = ordered_json::array();
    for (std::size_t index = 0; index < view.category_sections.size(); ++index) {
        const auto& section = view.category_sections[index];
        // The count covers the assessments left after the term filter of build_sections, so it
        // changes with the term view. A category with three assessments in the first term and two
        // in the second counts 3, 2 or 5.
        nav.push_back({{"name", section.category.name},
                       {"count", section.assessments.size()},
                       {"inactive", !section.category.is_active},
                       {"current", view.selected_section == index},
                       {"url", links.workspace({{"halbjahr", view.selection.term_view},
                                                {"bereich", SECTION_ASSESSMENTS},
                                                {"kategorie", section.category.id}})}});
    }
    return nav;
}

// The category whose assessments are listed, with its form for adding another one. The form comes
// from the section as build_sections left it, so after a rejected creation it is the posted form
// with its errors.
ordered_json selected_section_json(const WorkspaceView& view, const Links& links,
                                   web::RequestContext& context) {
    // Null when the subject has no categories, the one case in which pick_section gives no index.
    if (!view.selected_section)
        return nullptr;
    const auto& section = view.category_sections[*view.selected_section];
    auto assessments = ordered_json::array();
    for (const auto& assessment : section.assessments) {
        // The list holds just the term being viewed, but an assessment can be opened from either
        // term. One requested from the other term is therefore still opened by
        // selected_assessment_json while no entry here is active.
        bool active = view.selected_assessment && view.selected_assessment->id == assessment.id;
        assessments.push_back(assessment_json(assessment, active, links, view.selection));
    }
    const auto& category = section.category;
    return {{"name", category.name},
            {"id", category.id},
            {"entry_type", std::string(records::entry_type_label(category.entry_type))},
            {"weight", core::format_decimal_de(category.weight)},
            {"assessments", assessments},
            {"has_assessments", !assessments.empty()},
            {"quick_form", section.assessment_form.render(context.csrf_token())},
            {"quick_form_has_errors", section.assessment_form.has_errors()}};
}

ordered_json selected_assessment_json(const WorkspaceView& view, const Links& links,
                                      const web::RequestContext& context) {
    if (!view.selected_assessment || !view.selected_entry_type || !view.grade_rows)
        return nullptr;
    const auto& assessment = *view.selected_assessment;
    auto item = assessment_json(assessment, true, links, view.selection);
    item["entry_type"] = std::string(records::entry_type_value(*view.selected_entry_type));
    item["edit_url"] =
        url_if_routed(context, "assessment_update", {{"assessment_id", assessment.id}});
    item["matrix_url"] = url_if_routed(context, "grade_matrix", {{"assessment_id", assessment.id}});
    item["entry"] = grade_entry::entry_table_json(context, assessment, *view.selected_entry_type,
                                                  *view.grade_rows);
    return item;
}

// Lists the selection's categories directly, not the sections, so the term view has no influence.
// Inactive ones stay in the list with a mark.
ordered_json categories_json(const WorkspaceView& view, const web::RequestContext& context) {
    auto list = ordered_json::array();
    for (const auto& category : view.selection.categories) {
        list.push_back({{"name", category.name},
                        {"weight", core::format_decimal_de(category.weight)},
                        {"entry_type", std::string(records::entry_type_label(category.entry_type))},
                        {"inactive", !category.is_active},
                        {"weight_url", url_if_routed(context, "category_weight_update",
                                                     {{"category_id", category.id}})},
                        {"edit_url", url_if_routed(context, "category_update",
                                                   {{"category_id", category.id}})}});
    }
    return list;
}

}  // namespace

// Fills the values in two steps: first those that need only the class, then those that need a
// selected subject. For a class without a selected subject the second group of keys is missing
// entirely, which the template must allow for.
web::Response render_workspace(web::RequestContext& context, const WorkspaceView& view) {
    const auto& selection = view.selection;
    Links links(context, selection);
    web::UrlArgs class_params = {{"school_class_id", selection.school_class.id}};
    // One key is composed from the section name, such as "is_matrix" for the matrix. Only the
    // current section's key exists; the others are absent, not false.
    ordered_json values = {
        {"title", "Klasse " + selection.school_class.name},
        {"school_class",
         {{"id", selection.school_class.id}, {"name", selection.school_class.name}}},
        {"subjects", subjects_json(selection, context)},
        {"has_subjects", !selection.subjects.empty()},
        {"selected_term", selection.term_view},
        {"new_assessment_term", records::term_number(selection.new_assessment_term)},
        {"selected_section", selection.section},
        {"section_tabs", tabs_json(selection, links)},
        {"term_options", term_options_json(selection)},
        {"is_" + selection.section, true},
        {"has_students", !selection.students.empty()},
        {"dashboard_url", context.url_for("dashboard")},
        {"subject_create_url", context.url_for("subject_create", class_params)},
        {"student_create_url", url_if_routed(context, "student_create", class_params)},
        {"student_import_url", url_if_routed(context, "student_import", class_params)},
        {"class_conference_url", url_if_routed(context, "class_conference", class_params)},
        {"school_class_update_url", url_if_routed(context, "school_class_update", class_params)},
        {"csrf_token", context.csrf_token()},
    };
    if (selection.class_group) {
        const auto& group = *selection.class_group;
        web::UrlArgs group_params = {{"class_group_id", group.id}};
        values["class_group"] = {
            {"id", group.id},
            {"subject", group.subject},
            {"active_term", records::term_number(group.active_term)},
            {"active_term_label", std::string(records::term_label(group.active_term))}};
        // The switch of the active term is offered only while a single term is viewed that is not
        // the active one. With the first term active, view "2" gives true, view "1" gives false,
        // and "gesamt" gives false because it has no filter.
        auto filter = selection.term_filter();
        values["offer_set_active_term"] = filter && *filter != group.active_term;
        values["category_create_url"] = url_if_routed(context, "category_create", group_params);
        values["assessment_create_url"] = url_if_routed(context, "assessment_create", group_params);
        values["subject_update_url"] = url_if_routed(context, "subject_update", group_params);
        values["category_nav"] = category_nav_json(view, links);
        values["has_categories"] = !view.category_sections.empty();
        values["selected_category_section"] = selected_section_json(view, links, context);
        values["selected_assessment"] = selected_assessment_json(view, links, context);
        values["categories"] = categories_json(view, context);
        values["matrix_categories"] = matrix_categories_json(view);
        // The view holds standings in these sections only. The row builders look students up with
        // at(), which throws for a missing key, so calling them elsewhere would fail as soon as
        // the class has an active student.
        if (shows_standings(view.selection.section)) {
            values["matrix_rows"] = matrix_rows_json(view, context);
            values["student_rows"] = student_rows_json(view);
        }
    }
    return context.render("grades/school_class_detail.html", values);
}

}  // namespace pennrix::pages::workspace
