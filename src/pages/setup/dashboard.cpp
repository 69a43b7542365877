#include "pages/setup/dashboard.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "pages/links.h"
#include "records/class_group_repository.h"
#include "records/school_class_repository.h"
#include "records/school_profile_repository.h"
#include "records/school_year_repository.h"
#include "records/student_repository.h"
#include "web/context.h"

namespace pennrix::pages::setup {

DashboardView build_dashboard_view(db::Connection& db,
                                   const std::optional<std::string>& schuljahr) {
    DashboardView view;
    records::SchoolYearRepository years(db);
    view.school_years = years.list();
    view.current_year = years.current();
    view.selected_year = view.current_year;
    if (schuljahr) {
        for (const auto& year : view.school_years) {
            if (std::to_string(year.id) == *schuljahr)
                view.selected_year = year;
        }
    }
    if (view.selected_year) {
        records::ClassGroupRepository groups(db);
        records::StudentRepository students(db);
        for (auto& school_class :
             records::SchoolClassRepository(db).list_by_year(view.selected_year->id)) {
            DashboardClass entry{school_class, groups.list_by_class(school_class.id), 0};
            std::sort(entry.dashboard_subjects.begin(), entry.dashboard_subjects.end(),
                      [](const auto& a, const auto& b) { return a.subject < b.subject; });
            for (const auto& student : students.list_by_class(school_class.id))
                entry.student_count += student.is_active ? 1 : 0;
            view.student_count += entry.student_count;
            view.school_classes.push_back(std::move(entry));
        }
    }
    view.class_count = static_cast<std::int64_t>(view.school_classes.size());
    view.account_display_name = records::SchoolProfileRepository(db).load().display_name();
    return view;
}

namespace {

nlohmann::ordered_json year_json(const records::SchoolYear& year) {
    return {{"id", year.id}, {"name", year.name}};
}

nlohmann::ordered_json classes_json(const DashboardView& view, const web::RequestContext& context) {
    auto classes = nlohmann::ordered_json::array();
    for (const auto& entry : view.school_classes) {
        web::UrlArgs params = {{"school_class_id", entry.school_class.id}};
        auto subjects = nlohmann::ordered_json::array();
        for (const auto& group : entry.dashboard_subjects) {
            subjects.push_back(
                {{"subject", group.subject},
                 {"url", context.url_for("school_class_detail", params, {{"fach", group.id}})}});
        }
        classes.push_back({{"name", entry.school_class.name},
                           {"url", context.url_for("school_class_detail", params)},
                           {"student_count", entry.student_count},
                           {"conference_url", context.url_for("class_conference", params)},
                           {"risk_counts_url", context.url_for("class_risk_counts", params)},
                           {"dashboard_subjects", subjects},
                           {"has_subjects", !subjects.empty()},
                           {"subject_create_url", context.url_for("subject_create", params)},
                           {"update_url", url_if_routed(context, "school_class_update", params)}});
    }
    return classes;
}

}  // namespace

web::Response dashboard(web::RequestContext& context) {
    DashboardView view =
        build_dashboard_view(context.db(), context.request().query.get("schuljahr"));
    auto years = nlohmann::ordered_json::array();
    for (const auto& year : view.school_years) {
        // Both optionals are tested before they are read, as either year may be missing. One year
        // can be current and selected at once.
        bool current = view.current_year && view.current_year->id == year.id;
        bool selected = view.selected_year && view.selected_year->id == year.id;
        years.push_back({{"id", year.id},
                         {"label", current ? year.name + " (aktuell)" : year.name},
                         {"selected", selected}});
    }
    // True when a year other than the current one is on display. If there is no current year it
    // stays false, even with a year selected.
    bool other_year =
        view.selected_year && view.current_year && view.selected_year->id != view.current_year->id;
    // Years that do not exist are passed as null, so the template can test for them directly.
    nlohmann::ordered_json values = {
        {"title", "Übersicht"},
        {"account_display_name", view.account_display_name},
        {"school_years", years},
        {"show_year_selector", view.school_years.size() > 1},
        {"has_years", !view.school_years.empty()},
        {"selected_year", view.selected_year ? year_json(*view.selected_year) : nullptr},
        {"current_year", view.current_year ? year_json(*view.current_year) : nullptr},
        {"other_year", other_year},
        {"school_classes", classes_json(view, context)},
        {"has_classes", !view.school_classes.empty()},
        {"dashboard_stats",
         {{"class_count", view.class_count}, {"student_count", view.student_count}}},
        {"school_year_create_url", context.url_for("school_year_create")},
        {"school_class_create_url", context.url_for("school_class_create")},
        {"rollover_url", url_if_routed(context, "school_year_rollover")},
    };
    // The guard matters: indexing a null JSON value by key turns it into an object, so without it
    // a missing year would look like an existing one to the template.
    if (view.selected_year) {
        values["selected_year"]["update_url"] =
            url_if_routed(context, "school_year_update", {{"year_id", view.selected_year->id}});
    }
    return context.render("grades/dashboard.html", values);
}

}  // namespace pennrix::pages::setup
