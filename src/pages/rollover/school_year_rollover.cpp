#include "pages/rollover/school_year_rollover.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "core/text.h"
#include "records/class_group_repository.h"
#include "records/school_class_repository.h"
#include "records/school_year_repository.h"
#include "records/student_repository.h"
#include "services/rollover/carry_over.h"
#include "services/rollover/names.h"
#include "services/rollover/plan.h"
#include "web/context.h"
#include "web/flash.h"
#include "web/router.h"

namespace pennrix::pages {

namespace {

using nlohmann::ordered_json;

// Used for writing the page and for reading the post, so both agree: class 12 has "take_12" and
// "name_12".
std::string take_field(std::int64_t class_id) {
    return "take_" + std::to_string(class_id);
}

std::string name_field(std::int64_t class_id) {
    return "name_" + std::to_string(class_id);
}

// The latest year's classes, in name order, with what the teacher posted for each (on GET every
// class is ticked and nothing is posted).
std::vector<services::ClassChoice> class_choices(db::Connection& db,
                                                 const std::optional<records::SchoolYear>& latest,
                                                 const web::Request* posted) {
    std::vector<services::ClassChoice> choices;
    if (!latest)
        return choices;
    for (auto& school_class : records::SchoolClassRepository(db).list_by_year(latest->id)) {
        services::ClassChoice choice{school_class, true, {}};
        if (posted) {
            choice.taken = !posted->form.get_or(take_field(school_class.id), "").empty();
            choice.posted_name = posted->form.get_or(name_field(school_class.id), "");
        }
        choices.push_back(std::move(choice));
    }
    return choices;
}

ordered_json class_rows(db::Connection& db, const std::vector<services::ClassChoice>& choices) {
    records::StudentRepository students(db);
    records::ClassGroupRepository groups(db);
    ordered_json rows = ordered_json::array();
    for (const auto& choice : choices) {
        const auto& school_class = choice.school_class;
        int active = 0;
        for (const auto& student : students.list_by_class(school_class.id))
            active += student.is_active ? 1 : 0;
        ordered_json subjects = ordered_json::array();
        for (const auto& group : groups.list_by_class(school_class.id))
            subjects.push_back(group.subject);
        std::string suggested = services::increment_class_name(school_class.name);
        rows.push_back({{"school_class", {{"id", school_class.id}, {"name", school_class.name}}},
                        {"suggested_name", suggested},
                        {"taken", choice.taken},
                        {"posted_name", choice.posted_name},
                        {"shown_name", choice.posted_name.empty() ? suggested : choice.posted_name},
                        {"take_field", take_field(school_class.id)},
                        {"name_field", name_field(school_class.id)},
                        {"student_count", active},
                        {"subjects", subjects},
                        {"has_subjects", !subjects.empty()},
                        {"subject_list", fmt::format("{}", fmt::join(subjects, ", "))}});
    }
    return rows;
}

web::Response render_page(web::RequestContext& context,
                          const std::optional<records::SchoolYear>& latest,
                          const std::vector<services::ClassChoice>& choices, std::string name,
                          std::string start, std::string end) {
    ordered_json rows = class_rows(context.db(), choices);
    // Has to be read before rows is moved into the view below.
    bool has_rows = !rows.empty();
    // The "suggested" values hold the teacher's own entries when a rejected form is shown again.
    // latest_year stays null unless a year exists.
    ordered_json view = {{"title", "Schuljahreswechsel"},     {"latest_year", nullptr},
                         {"rows", std::move(rows)},           {"has_rows", has_rows},
                         {"suggested_name", std::move(name)}, {"suggested_start", std::move(start)},
                         {"suggested_end", std::move(end)}};
    if (latest) {
        // German dates here are for reading; the dates for the new year are passed in ISO form.
        view["latest_year"] = {{"id", latest->id},
                               {"name", latest->name},
                               {"starts_on", latest->starts_on.german()},
                               {"ends_on", latest->ends_on.german()}};
    }
    return context.render("grades/school_year_rollover.html", view);
}

web::Response show_suggestions(web::RequestContext& context,
                               const std::optional<records::SchoolYear>& latest) {
    auto choices = class_choices(context.db(), latest, nullptr);
    // Without a latest year there are no dates or name to derive from, and the optional must not
    // be read below.
    if (!latest)
        return render_page(context, latest, choices, "", "", "");
    auto [start, end] = services::next_year_dates(latest->starts_on, latest->ends_on);
    return render_page(context, latest, choices, services::increment_school_year_name(latest->name),
                       start.iso(), end.iso());
}

web::Response roll_over(web::RequestContext& context,
                        const std::optional<records::SchoolYear>& latest) {
    const auto& form = context.request().form;
    // Only the year name is trimmed; the dates go to the plan as posted.
    services::RolloverInput input{core::trim(form.get_or("year_name", "")),
                                  form.get_or("starts_on", ""), form.get_or("ends_on", ""),
                                  class_choices(context.db(), latest, &context.request())};
    // Messages mean that the plan was rejected, so start_school_year is reached only with an empty
    // list.
    auto plan = services::plan_rollover(context.db(), input);
    if (!plan.messages.empty()) {
        for (auto& message : plan.messages)
            context.messages().error(std::move(message));
        // The name goes back as typed, not trimmed, and the choices keep their ticks and posted
        // names.
        return render_page(context, latest, input.classes, form.get_or("year_name", ""),
                           input.starts_on, input.ends_on);
    }
    auto summary = services::start_school_year(context.db(), plan.year, plan.transfers);
    // The summary has one entry for each class carried over: entries with 20 and 25 copied
    // students report 2 classes and 45 students.
    int students = 0;
    for (const auto& carried : summary)
        students += carried.students_copied;
    context.messages().success(
        fmt::format("Schuljahr {} wurde angelegt: {} Klassen, {} Schüler übernommen. Noten und "
                    "Leistungen bleiben im alten Schuljahr.",
                    plan.year.name, summary.size(), students));
    // Redirecting after the post keeps a reload of the page from sending the form again.
    return context.redirect("dashboard");
}

}  // namespace

web::Response school_year_rollover(web::RequestContext& context) {
    auto years = records::SchoolYearRepository(context.db()).list();  // newest start first
    std::optional<records::SchoolYear> latest;
    // front() needs a filled list; with no years, latest stays empty and the functions above
    // handle that.
    if (!years.empty())
        latest = years.front();
    if (context.request().method == "POST")
        return roll_over(context, latest);
    return show_suggestions(context, latest);
}

// One handler serves both methods under this route and tells them apart itself.
void add_rollover_routes(web::Router& router) {
    router.add("school_year_rollover", "/schuljahre/wechsel/", web::MethodRule::GetShowsPostActs,
               school_year_rollover);
}

}  // namespace pennrix::pages
