#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>

#include "core/errors.h"
#include "core/number_format.h"
#include "db/connection.h"
#include "pages/history/history_lines.h"
#include "pages/links.h"
#include "pages/students/grade_trend.h"
#include "pages/students/student_forms.h"
#include "pages/students/student_page_blocks.h"
#include "pages/students/student_pages.h"
#include "pages/students/student_results.h"
#include "pages/students/student_views.h"
#include "records/assessment_repository.h"
#include "records/class_group_repository.h"
#include "records/final_grade_repository.h"
#include "records/grade_category_repository.h"
#include "records/grade_computation.h"
#include "records/grade_repository.h"
#include "records/observation_repository.h"
#include "records/school_class_repository.h"
#include "records/student_repository.h"
#include "records/subject_note_repository.h"
#include "services/grading/standing.h"
#include "web/flash.h"
#include "web/form_view.h"
#include "web/html.h"

namespace pennrix::pages {

namespace {

using nlohmann::ordered_json;

constexpr std::string_view NO_VALUE = "–";

// Computed averages and standings go through this overload and get German number format; a missing
// value becomes a dash, so it cannot be mistaken for a zero.
std::string shown(const std::optional<core::Decimal>& value) {
    return value ? core::format_decimal_de(*value) : std::string(NO_VALUE);
}

// Whole grades from the final grade record, with the same dash when none is set.
std::string shown(const std::optional<std::int64_t>& grade) {
    return grade ? std::to_string(*grade) : std::string(NO_VALUE);
}

ordered_json trend_view(const GradeTrend& trend) {
    ordered_json ticks = ordered_json::array();
    for (const auto& tick : trend.ticks)
        ticks.push_back({{"grade", tick.grade}, {"y", tick.y}});
    const bool has_points = !trend.points.empty();
    return {{"points", trend_points_svg(trend)},
            {"polyline", trend.polyline},
            {"ticks", ticks},
            {"has_lines", trend.has_lines},
            {"has_points", has_points},
            {"first_date", has_points ? trend.points.front().entry.date : ""},
            {"last_date", has_points ? trend.points.back().entry.date : ""},
            {"summary", std::to_string(trend.points.size()) + " Noten"}};
}

void save_subject_notes(web::RequestContext& context, const records::Student& student,
                        const std::vector<Subject>& subjects) {
    records::SubjectNoteRepository notes(context.db());
    // One transaction spans the loop and is committed after it, so the notes of the different
    // subjects are written together.
    db::Transaction transaction(context.db());
    for (const auto& subject : subjects) {
        auto note = notes.find_or_create(student.id, subject.group.id).record;
        // subject_row renders its field with the same form builder and subject id, so the field
        // name looked up here is the one the page sent.
        web::Form form = subject_note_form(subject.group.id);
        // A subject whose field was not sent keeps its note: a partial post never wipes one.
        if (!context.request().form.contains(form.html_name("notes")))
            continue;
        form.bind(context.request());
        if (!form.is_valid())
            continue;
        note.notes = form.text("notes");
        notes.save(note);
    }
    transaction.commit();
}

// Returns a copy of the first record for the subject, or no value, which the page shows as dashes.
std::optional<records::FinalGrade> final_grade_for(const std::vector<records::FinalGrade>& grades,
                                                   std::int64_t group_id) {
    for (const auto& grade : grades) {
        if (grade.class_group_id == group_id)
            return grade;
    }
    return std::nullopt;
}

std::optional<records::StudentSubjectNote> note_for(
    const std::vector<records::StudentSubjectNote>& notes, std::int64_t group_id) {
    for (const auto& note : notes) {
        if (note.class_group_id == group_id)
            return note;
    }
    return std::nullopt;
}

ordered_json subject_row(web::RequestContext& context, const records::Student& student,
                         const Subject& subject, const std::vector<ResultEntry>& results,
                         const std::optional<records::FinalGrade>& final_grade,
                         const std::optional<records::StudentSubjectNote>& note) {
    // The batch form for this one student gives the same numbers as the per-student form
    // (standings for term 1 and the whole year, category averages over all terms) in one query
    // per subject instead of one per category and standing.
    std::vector<records::GradeCategory> active;
    for (const auto& category : subject.categories) {
        if (category.is_active)
            active.push_back(category);
    }
    const records::Student only[] = {student};
    const auto standings = services::build_student_standing_rows(context.db(), only, subject.group,
                                                                 active, std::nullopt);
    const services::StudentStandingRow& standing = standings.at(student.id);
    ordered_json categories = ordered_json::array();
    for (const auto& entry : standing.category_averages) {
        categories.push_back(
            {{"category", entry.category.name}, {"average", shown(entry.average)}});
    }
    std::string grades = student_grade_rows(subject, results);
    const bool has_grades = !grades.empty();
    const web::Form note_form = subject_note_form(subject.group.id, note ? note->notes : "");
    const web::UrlArgs explained = {{"student_id", student.id},
                                    {"class_group_id", subject.group.id}};
    return {{"class_group", {{"id", subject.group.id}, {"subject", subject.group.subject}}},
            {"midyear_standing", shown(standing.midyear.standing)},
            {"standing", shown(standing.overall.standing)},
            {"midyear_explanation_url",
             context.url_for("standing_explanation", explained, {{"halbjahr", "1"}})},
            {"explanation_url",
             context.url_for("standing_explanation", explained, {{"halbjahr", "gesamt"}})},
            {"midyear_grade", shown(final_grade ? final_grade->midyear_grade : std::nullopt)},
            {"final_grade", shown(final_grade ? final_grade->final_grade : std::nullopt)},
            {"category_rows", categories},
            {"has_categories", !categories.empty()},
            {"has_grades", has_grades},
            {"grade_rows", std::move(grades)},
            {"note_form", note_form.render_field("notes")}};
}

ordered_json observations_view(web::RequestContext& context, const records::Student& student,
                               const std::vector<Subject>& subjects) {
    ordered_json observations = ordered_json::array();
    for (const auto& observation :
         records::ObservationRepository(context.db()).list_by_student(student.id)) {
        // Stays in place when the observation belongs to none of the subjects in this class, so it
        // is listed under the general heading rather than dropped.
        std::string subject_name = "Allgemein";
        for (const auto& subject : subjects) {
            if (observation.class_group_id == subject.group.id)
                subject_name = subject.group.subject;
        }
        observations.push_back({{"id", observation.id},
                                {"date", observation.date.german()},
                                {"subject", subject_name},
                                {"text", observation.text},
                                {"edit_url", url_if_routed(context, "observation_update",
                                                           {{"observation_id", observation.id}})}});
    }
    return observations;
}

web::Response render_student_page(web::RequestContext& context, const records::Student& student,
                                  const records::SchoolClass& school_class,
                                  const std::vector<Subject>& subjects,
                                  const web::Form& observation) {
    db::Connection& db = context.db();
    const auto final_grades = records::FinalGradeRepository(db).list_by_student(student.id);
    const auto notes = records::SubjectNoteRepository(db).list_by_student(student.id);
    const std::vector<ResultEntry> results = listed_results(db, student, subjects);
    std::vector<TrendEntry> trend_entries;
    for (const auto& entry : results) {
        trend_entries.push_back({entry.assessment->date.german(), entry.subject->group.subject,
                                 entry.assessment->title, entry.value});
    }
    ordered_json rows = ordered_json::array();
    for (const auto& subject : subjects) {
        rows.push_back(subject_row(context, student, subject, results,
                                   final_grade_for(final_grades, subject.group.id),
                                   note_for(notes, subject.group.id)));
    }
    const ordered_json observations = observations_view(context, student, subjects);
    const std::string parent_view =
        context.url_for("student_parent_view", {{"student_id", student.id}});
    const std::string early_warning = context.url_for(
        "class_early_warning", {{"school_class_id", school_class.id}}, {{"schueler", student.id}});
    return context.render("grades/student_detail.html",
                          {{"title", records::text_form(student)},
                           {"student", student_view(context, student)},
                           {"school_class", school_class_view(context, school_class)},
                           {"subject_rows", rows},
                           {"trend", trend_view(build_grade_trend(trend_entries))},
                           {"observation_form", observation.render(context.csrf_token())},
                           {"observations", observations},
                           {"has_observations", !observations.empty()},
                           {"student_history", history::student_grades_block(context, student.id)},
                           {"student_update_url",
                            url_if_routed(context, "student_update", {{"student_id", student.id}})},
                           {"parent_view_url", parent_view},
                           {"early_warning_url", early_warning},
                           {"student_delete_url", url_if_routed(context, "student_delete",
                                                                {{"student_id", student.id}})}});
}

}  // namespace

web::Response student_detail(web::RequestContext& context) {
    const auto student =
        records::StudentRepository(context.db()).get(context.int_param("student_id"));
    // A student outside any class has no class page to belong to.
    if (!student.school_class_id)
        throw core::NotFound();
    const auto school_class =
        records::SchoolClassRepository(context.db()).get(*student.school_class_id);
    // Read before either form is handled: the observation form offers these subjects, saving notes
    // loops over them, and the page shows them.
    const std::vector<Subject> subjects = read_subjects(context.db(), school_class.id);
    std::vector<records::ClassGroup> groups;
    for (const auto& subject : subjects)
        groups.push_back(subject.group);

    web::Form observation = observation_form(groups);
    const web::Request& request = context.request();
    // Empty for anything but a POST, so a GET with an action in its address changes nothing and
    // goes straight to the page.
    const std::string action = request.method == "POST" ? request.form.get_or("action", "") : "";
    if (action == "add_observation") {
        observation.bind(request);
        // If this fails, control runs on to the render at the end, which receives the bound form
        // and so can show its errors.
        if (observation.is_valid()) {
            records::StudentObservation stored;
            stored.student_id = student.id;
            stored.class_group_id = chosen_subject(observation);
            // May be dereferenced because the form was found valid just above.
            stored.date = *observation.date("date");
            stored.text = observation.text("text");
            records::ObservationRepository(context.db()).save(stored);
            context.messages().success("Beobachtung wurde gespeichert.");
            // Redirecting after the save means that reloading the page does not store the
            // observation a second time.
            return context.redirect("student_detail", {{"student_id", student.id}});
        }
    }
    if (action == "save_subject_notes") {
        save_subject_notes(context, student, subjects);
        context.messages().success("Fachnotizen wurden gespeichert.");
        return context.redirect("student_detail", {{"student_id", student.id}});
    }
    // Reached by a GET, a rejected observation and a POST with an unknown action.
    return render_student_page(context, student, school_class, subjects, observation);
}

}  // namespace pennrix::pages
