#include "pages/students/parent_view.h"

#include <nlohmann/json.hpp>

#include "core/errors.h"
#include "core/number_format.h"
#include "pages/students/grade_trend.h"
#include "pages/students/result_text.h"
#include "pages/students/student_results.h"
#include "pages/students/student_views.h"
#include "records/final_grade_repository.h"
#include "records/grade_computation.h"
#include "records/observation_repository.h"
#include "records/school_class_repository.h"
#include "records/school_profile_repository.h"
#include "records/school_year_repository.h"
#include "records/student_repository.h"
#include "services/grading/standing.h"
#include "services/grading/standing_explanation.h"

namespace pennrix::pages {

namespace {

using nlohmann::ordered_json;

constexpr std::string_view NO_VALUE = "–";

std::string standing_text(const std::optional<core::Decimal>& standing) {
    return standing ? core::format_decimal_de(*standing, 2) : std::string(NO_VALUE);
}

std::string final_grade_text(const std::optional<std::int64_t>& grade) {
    return grade ? grade_with_word(core::Decimal(*grade)) : std::string(NO_VALUE);
}

ordered_json trend_view(const GradeTrend& trend) {
    ordered_json points = ordered_json::array();
    // Titles for parents: the grade with its word and a decimal comma.
    for (const auto& point : trend.points)
        points.push_back({{"x", point.x},
                          {"y", point.y},
                          {"title", point.entry.date + " · " + point.entry.assessment + ": " +
                                        grade_with_word(*point.entry.value)}});
    ordered_json ticks = ordered_json::array();
    for (const auto& tick : trend.ticks)
        ticks.push_back({{"grade", tick.grade}, {"y", tick.y}});
    return {{"points", points},
            {"polyline", trend.polyline},
            {"ticks", ticks},
            {"has_lines", trend.has_lines},
            {"has_points", !trend.points.empty()}};
}

ordered_json subject_view(db::Connection& db, const records::Student& student,
                          const Subject& subject, const std::vector<ResultEntry>& results,
                          const std::vector<records::FinalGrade>& final_grades) {
    const services::StudentStandingRow standing = subject_standing(db, student, subject);
    ordered_json categories = ordered_json::array();
    for (const auto& entry : standing.category_averages) {
        categories.push_back({{"name", entry.category.name},
                              {"weight", core::format_decimal_de_shortest(entry.category.weight)},
                              {"average", standing_text(entry.average)}});
    }
    ordered_json rows = ordered_json::array();
    std::vector<TrendEntry> trend_entries;
    for (const auto& entry : results) {
        if (entry.subject != &subject)
            continue;
        const records::EntryType type = records::entry_type(*entry.assessment, *entry.category);
        rows.push_back(
            {{"date", entry.assessment->date.german()},
             {"term", std::string(records::term_label(entry.assessment->term))},
             {"title", entry.assessment->title},
             {"category", entry.category->name},
             {"result", parent_result_text(entry.grade, *entry.assessment, type, entry.value)},
             {"comment", entry.grade.comment}});
        trend_entries.push_back({entry.assessment->date.german(), subject.group.subject,
                                 entry.assessment->title, entry.value});
    }
    const records::FinalGrade* final_grade = nullptr;
    for (const auto& grade : final_grades) {
        if (grade.class_group_id == subject.group.id)
            final_grade = &grade;
    }
    return {
        {"id", subject.group.id},
        {"subject", subject.group.subject},
        {"midyear_standing", standing_text(standing.midyear.standing)},
        {"standing", standing_text(standing.overall.standing)},
        {"midyear_grade",
         final_grade_text(final_grade ? final_grade->midyear_grade : std::nullopt)},
        {"final_grade", final_grade_text(final_grade ? final_grade->final_grade : std::nullopt)},
        {"categories", categories},
        {"has_categories", !categories.empty()},
        {"results", rows},
        {"has_results", !rows.empty()},
        {"trend", trend_view(build_grade_trend(trend_entries))}};
}

ordered_json observations_view(db::Connection& db, const records::Student& student,
                               const std::vector<Subject>& subjects) {
    ordered_json observations = ordered_json::array();
    for (const auto& observation : records::ObservationRepository(db).list_by_student(student.id)) {
        std::string subject_name = "Allgemein";
        for (const auto& subject : subjects) {
            if (observation.class_group_id == subject.group.id)
                subject_name = subject.group.subject;
        }
        observations.push_back({{"date", observation.date.german()},
                                {"subject", subject_name},
                                {"text", observation.text}});
    }
    return observations;
}

}  // namespace

web::Response student_parent_view(web::RequestContext& context) {
    db::Connection& db = context.db();
    const auto student = records::StudentRepository(db).get(context.int_param("student_id"));
    if (!student.school_class_id)
        throw core::NotFound();
    const auto school_class = records::SchoolClassRepository(db).get(*student.school_class_id);
    const auto year = records::SchoolYearRepository(db).find(school_class.school_year_id);
    const auto profile = records::SchoolProfileRepository(db).load();
    const bool with_observations = context.request().query.get_or("beobachtungen", "") == "1";

    const std::vector<Subject> subjects = read_subjects(db, school_class.id);
    const std::vector<ResultEntry> results = listed_results(db, student, subjects);
    const auto final_grades = records::FinalGradeRepository(db).list_by_student(student.id);
    ordered_json rows = ordered_json::array();
    for (const auto& subject : subjects)
        rows.push_back(subject_view(db, student, subject, results, final_grades));
    const ordered_json observations =
        with_observations ? observations_view(db, student, subjects) : ordered_json::array();

    const web::UrlArgs args = {{"student_id", student.id}};
    return context.render(
        "grades/student_parent_view.html",
        {{"title", "Elterngespräch – " + records::text_form(student)},
         {"student", student_view(context, student)},
         {"school_class", school_class_view(context, school_class)},
         {"school_year", year ? year->name : ""},
         {"school_name", profile.school_name},
         {"teacher", teacher_name(profile)},
         {"today", core::Date::today().german()},
         {"subject_rows", rows},
         {"has_subjects", !rows.empty()},
         {"with_observations", with_observations},
         {"observations", observations},
         {"has_observations", !observations.empty()},
         {"toggle_url",
          context.url_for(
              "student_parent_view", args,
              with_observations ? web::UrlArgs{} : web::UrlArgs{{"beobachtungen", "1"}})}});
}

}  // namespace pennrix::pages
