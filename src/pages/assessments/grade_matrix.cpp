// The results of one assessment for the whole class on a page of its own, with their spread.
#include <nlohmann/json.hpp>

#include "core/number_format.h"
#include "pages/assessments/assessment_pages.h"
#include "pages/grade_entry/entry_table.h"
#include "pages/grade_entry/grade_column.h"
#include "pages/grade_entry/grade_distribution.h"
#include "pages/history/history_lines.h"
#include "pages/links.h"
#include "pages/workspace/workspace_links.h"
#include "records/assessment_repository.h"
#include "records/class_group_repository.h"
#include "records/grade_category_repository.h"
#include "records/grade_computation.h"
#include "records/school_year_repository.h"
#include "records/student_repository.h"
#include "web/context.h"
#include "web/flash.h"

namespace pennrix::pages::assessments {

namespace {

using nlohmann::ordered_json;
using records::EntryType;

ordered_json distribution_json(const grade_entry::GradeDistribution& distribution) {
    auto buckets = ordered_json::array();
    for (const auto& bucket : distribution.buckets) {
        buckets.push_back(
            {{"grade", bucket.grade}, {"count", bucket.count}, {"percent", bucket.percent}});
    }
    return buckets;
}

}  // namespace

web::Response grade_matrix(web::RequestContext& context) {
    auto& db = context.db();
    auto assessment = records::AssessmentRepository(db).get(context.int_param("assessment_id"));
    auto group = records::ClassGroupRepository(db).get(assessment.class_group_id);
    auto category = records::GradeCategoryRepository(db).get(assessment.category_id);
    auto year = records::SchoolYearRepository(db).get(group.school_year_id);
    std::vector<records::Student> students;
    if (group.school_class_id) {
        for (auto& student : records::StudentRepository(db).list_by_class(*group.school_class_id)) {
            if (student.is_active)
                students.push_back(std::move(student));
        }
    }
    auto entry_type = category.entry_type;
    std::string back = workspace::subject_workspace_url(
        context, group,
        {{"fach", group.id}, {"bereich", "leistungen"}, {"leistung", assessment.id}});

    grade_entry::GradeColumn column;
    if (context.request().method == "POST") {
        column = grade_entry::save_grade_column(db, assessment, entry_type, students,
                                                context.request().form);
        if (column.all_valid) {
            context.messages().success(grade_entry::saved_results_message(column));
            return web::Response::redirect(back);
        }
    } else {
        column = grade_entry::grade_rows(db, assessment, students);
    }

    std::vector<core::Decimal> values;
    for (const auto& row : column.rows) {
        if (auto effective = records::effective_value(row.grade, assessment, entry_type))
            values.push_back(*effective);
    }
    auto distribution = grade_entry::grade_distribution(values);
    ordered_json values_json = {
        {"title", "Noten: " + assessment.title},
        {"assessment",
         {{"id", assessment.id},
          {"title", assessment.title},
          {"date", assessment.date.german()},
          {"term", std::string(records::term_label(assessment.term))},
          {"max_points",
           assessment.max_points ? core::format_decimal_de(*assessment.max_points) : ""},
          {"entry_type", std::string(records::entry_type_value(entry_type))},
          {"category", category.name}}},
        {"context", year.name + " · " + group.name + " · " + group.subject},
        {"is_points", entry_type == EntryType::POINTS},
        {"is_participation", entry_type == EntryType::PARTICIPATION},
        {"is_note", entry_type == EntryType::NOTE},
        {"entry", grade_entry::entry_table_json(context, assessment, entry_type, column)},
        {"grade_distribution", distribution_json(distribution)},
        {"grade_average",
         distribution.average ? core::format_decimal_de(*distribution.average, 2) : ""},
        {"graded_count", distribution.graded_count},
        {"back_url", back},
        {"edit_url",
         url_if_routed(context, "assessment_update", {{"assessment_id", assessment.id}})},
        {"csrf_token", context.csrf_token()},
        {"grade_history", history::assessment_results_block(context, assessment.id)},
    };
    return context.render("grades/grade_matrix.html", values_json);
}

}  // namespace pennrix::pages::assessments
