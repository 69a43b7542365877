#include "records/standing_grades.h"

#include <fmt/format.h>

#include "db/connection.h"

#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/log.h"
#include "records/detail/stored_values.h"

namespace pennrix::records {

using detail::RowReader;

namespace {

// Ids travel as one bound list each (db::id_list_match), so the statement text stays the same
// for any number of them and every value is bound, never written into the SQL. The rows come
// grouped by assessment (walking the subject's assessments in id order needs no sorting); the
// assessment id, read last, only tells where the next one starts.
//
// SQLite cannot tell how many ids a list holds. For a few students, looking each one's result up
// per assessment is fastest; for a class, reading each assessment's results in one pass and
// checking the student is (half the time for 200 students). The unary plus keeps the planner
// from looking the results up by student.
std::string select_standing_grades(db::Engine engine, bool few_students) {
    return "SELECT g.student_id, g.value, g.points, g.participation_symbol, g.is_excused, "
           "a.weight, a.term, a.category_id, c.entry_type, a.max_points, a.point_step, "
           "a.threshold_1_percent, a.threshold_2_percent, a.threshold_3_percent, "
           "a.threshold_4_percent, a.id "
           "FROM grades_grade g JOIN grades_assessment a ON a.id = g.assessment_id "
           "JOIN grades_gradecategory c ON c.id = a.category_id "
           "WHERE a.class_group_id = ?1 AND " +
           db::id_list_match(engine, few_students ? "g.student_id" : "+g.student_id", 2) + " AND " +
           db::id_list_match(engine, "a.category_id", 3) +
           " AND (CAST(?4 AS integer) IS NULL OR a.term = ?4) "
           "ORDER BY a.id";
}

const std::string& standing_grades_sql(db::Engine engine, bool few_students) {
    static const std::string statements[2][2] = {
        {select_standing_grades(db::Engine::sqlite, false),
         select_standing_grades(db::Engine::sqlite, true)},
        {select_standing_grades(db::Engine::postgres, false),
         select_standing_grades(db::Engine::postgres, true)}};
    return statements[engine == db::Engine::postgres ? 1 : 0][few_students ? 1 : 0];
}

constexpr std::size_t FEW_STUDENTS = 3;

constexpr int FIRST_ASSESSMENT_COLUMN = 5;
constexpr int ASSESSMENT_ID_COLUMN = 15;

StandingAssessment read_assessment(RowReader& row) {
    StandingAssessment read;
    Assessment& assessment = read.assessment;
    assessment.weight = row.decimal(WEIGHT_PLACES);
    assessment.term = row.term();
    assessment.category_id = row.int64();
    read.entry_type = row.entry_type();
    assessment.max_points = row.optional_decimal(POINTS_PLACES);
    assessment.point_step = row.decimal(POINT_STEP_PLACES);
    assessment.threshold_1_percent = row.decimal(PERCENT_PLACES);
    assessment.threshold_2_percent = row.decimal(PERCENT_PLACES);
    assessment.threshold_3_percent = row.decimal(PERCENT_PLACES);
    assessment.threshold_4_percent = row.decimal(PERCENT_PLACES);
    return read;
}

// Into one reused grade: the rows of a large class are read without a record per row.
void read_grade(RowReader& row, Grade& grade) {
    grade.student_id = row.int64();
    grade.value = row.optional_decimal(GRADE_VALUE_PLACES);
    grade.points = row.optional_decimal(POINTS_PLACES);
    grade.participation_symbol = row.text();
    grade.is_excused = row.boolean();
}

}  // namespace

std::size_t visit_standing_grades(db::Connection& db, const StandingGradeFilter& filter,
                                  const StandingGradeVisitor& visit) {
    detail::PreparedStatement statement(
        db, standing_grades_sql(db.engine(), filter.student_ids.size() <= FEW_STUDENTS));
    std::optional<std::int64_t> term;
    if (filter.term)
        term = term_number(*filter.term);
    statement.bind(1, filter.class_group_id);
    statement.bind_ids(2, filter.student_ids);
    statement.bind_ids(3, filter.category_ids);
    detail::bind_value(statement, 4, term);

    std::size_t skipped = 0;
    std::size_t assessment_count = 0;
    StandingAssessment assessment;
    bool assessment_readable = false;
    Grade grade;
    std::int64_t last_assessment_id = 0;
    while (statement.step()) {
        try {
            const std::int64_t assessment_id = statement.statement().int64(ASSESSMENT_ID_COLUMN);
            if (assessment_count == 0 || assessment_id != last_assessment_id) {
                last_assessment_id = assessment_id;
                ++assessment_count;
                assessment_readable = false;
                RowReader assessment_row(statement, FIRST_ASSESSMENT_COLUMN);
                assessment = read_assessment(assessment_row);
                assessment_readable = true;
            } else if (!assessment_readable) {
                throw detail::UnreadableValue("unlesbare Leistung");
            }
            RowReader grade_row(statement);
            read_grade(grade_row, grade);
        } catch (const detail::UnreadableValue&) {
            ++skipped;
            continue;
        }
        visit(grade, assessment, assessment_count - 1);
    }
    if (skipped > 0)
        warn_unreadable_standing_grades(skipped, filter.class_group_id);
    return skipped;
}

void warn_unreadable_standing_grades(std::size_t count, std::int64_t class_group_id) {
    core::logger().warning(
        fmt::format("{} Ergebnisse des Fachs {} mit unlesbaren gespeicherten Werten zählen "
                    "nicht für die Durchschnitte",
                    count, class_group_id));
}

void visit_book_standing_grades(db::Connection& db, const BookStandingVisitor& visit) {
    struct Read {
        std::int64_t class_group_id;
        std::int64_t category_id;
        std::optional<StandingAssessment> assessment;  // none when unreadable
    };
    std::vector<Read> assessments;
    std::unordered_map<std::int64_t, std::size_t> position;
    {
        detail::PreparedStatement statement(
            db,
            "SELECT a.id, a.class_group_id, a.category_id, a.weight, a.term, a.category_id, "
            "c.entry_type, a.max_points, a.point_step, a.threshold_1_percent, "
            "a.threshold_2_percent, a.threshold_3_percent, a.threshold_4_percent "
            "FROM grades_assessment a JOIN grades_gradecategory c ON c.id = a.category_id");
        while (statement.step()) {
            const db::Statement& row = statement.statement();
            Read read{row.int64(1), row.int64(2), std::nullopt};
            try {
                RowReader assessment_row(statement, 3);
                read.assessment = read_assessment(assessment_row);
                read.assessment->assessment.id = row.int64(0);
                read.assessment->assessment.class_group_id = read.class_group_id;
            } catch (const detail::UnreadableValue&) {
                read.assessment.reset();
            }
            position.emplace(row.int64(0), assessments.size());
            assessments.push_back(std::move(read));
        }
    }
    // In the table's own order: no index to walk, no sorting.
    detail::PreparedStatement statement(
        db,
        "SELECT g.student_id, g.value, g.points, g.participation_symbol, g.is_excused, "
        "g.assessment_id FROM grades_grade g");
    Grade grade;
    while (statement.step()) {
        const db::Statement& row = statement.statement();
        auto found = position.find(row.int64(5));
        if (found == position.end())
            continue;
        const Read& read = assessments[found->second];
        BookStandingGrade result{
            read.class_group_id, read.category_id, row.int64(0), nullptr, nullptr, found->second};
        if (read.assessment) {
            try {
                RowReader grade_row(statement);
                read_grade(grade_row, grade);
                result.grade = &grade;
                result.assessment = &*read.assessment;
            } catch (const detail::UnreadableValue&) {
                result.grade = nullptr;
            }
        }
        visit(result);
    }
}

}  // namespace pennrix::records
