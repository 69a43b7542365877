#include "records/standing_grades.h"

#include <fmt/format.h>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <stdexcept>
#include <string>

#include "core/log.h"
#include "records/detail/stored_values.h"

namespace pennrix::records {

using detail::RowReader;

namespace {

// Ids travel as one JSON array each, so the statement text stays the same for any number of them
// and every value is bound, never written into the SQL.
const std::string SELECT_STANDING_GRADES =
    "SELECT g.student_id, g.value, g.points, g.participation_symbol, g.is_excused, "
    "a.weight, a.term, a.category_id, c.entry_type, a.max_points, a.point_step, "
    "a.threshold_1_percent, a.threshold_2_percent, a.threshold_3_percent, "
    "a.threshold_4_percent "
    "FROM grades_grade g JOIN grades_assessment a ON a.id = g.assessment_id "
    "JOIN grades_gradecategory c ON c.id = a.category_id "
    "WHERE a.class_group_id = ? "
    "AND g.student_id IN (SELECT value FROM json_each(?)) "
    "AND a.category_id IN (SELECT value FROM json_each(?)) "
    "AND (? IS NULL OR a.term = ?) "
    "ORDER BY g.assessment_id";

constexpr int FIRST_ASSESSMENT_COLUMN = 5;
constexpr int COLUMN_COUNT = 15;

std::string json_array(std::span<const std::int64_t> ids) {
    std::string json = "[";
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (i > 0)
            json += ',';
        json += std::to_string(ids[i]);
    }
    return json + "]";
}

// The assessment's columns as stored; rows of one assessment follow each other and share them.
std::string assessment_key(SQLite::Statement& statement) {
    std::string key;
    for (int column = FIRST_ASSESSMENT_COLUMN; column < COLUMN_COUNT; ++column) {
        key += statement.getColumn(column).getString();
        key += '\x1f';
    }
    return key;
}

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

Grade read_grade(RowReader& row) {
    Grade grade;
    grade.student_id = row.int64();
    grade.value = row.optional_decimal(GRADE_VALUE_PLACES);
    grade.points = row.optional_decimal(POINTS_PLACES);
    grade.participation_symbol = row.text();
    grade.is_excused = row.boolean();
    return grade;
}

}  // namespace

StandingGrades read_standing_grades(SQLite::Database& db, const StandingGradeFilter& filter) {
    SQLite::Statement statement(db, SELECT_STANDING_GRADES);
    std::optional<std::int64_t> term;
    if (filter.term)
        term = term_number(*filter.term);
    detail::bind_all(statement, filter.class_group_id, json_array(filter.student_ids),
                     json_array(filter.category_ids), term, term);

    StandingGrades read;
    std::string last_key;
    bool last_readable = false;
    while (statement.executeStep()) {
        try {
            std::string key = assessment_key(statement);
            if (read.assessments.empty() || key != last_key) {
                last_key = std::move(key);
                last_readable = false;
                RowReader assessment_row(statement, FIRST_ASSESSMENT_COLUMN);
                read.assessments.push_back(read_assessment(assessment_row));
                last_readable = true;
            } else if (!last_readable) {
                throw detail::UnreadableValue("unlesbare Leistung");
            }
            RowReader grade_row(statement);
            StandingGrade grade{read_grade(grade_row), read.assessments.size() - 1};
            read.grades.push_back(std::move(grade));
        } catch (const detail::UnreadableValue&) {
            ++read.skipped;
        }
    }
    if (read.skipped > 0) {
        core::logger().warning(
            fmt::format("{} Ergebnisse des Fachs {} mit unlesbaren gespeicherten Werten zählen "
                        "nicht für die Durchschnitte",
                        read.skipped, filter.class_group_id));
    }
    return read;
}

}  // namespace pennrix::records
