#include "records/standing_grades.h"

#include <fmt/format.h>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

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
    "ORDER BY a.id";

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

// The assessment's columns as stored, by type and without converting numbers to text (which
// costs more than the rest of the row); rows of one assessment follow each other (the order by
// assessment walks the subject's assessment index without sorting) and share them.
void assessment_key(SQLite::Statement& statement, std::string& key) {
    key.clear();
    for (int index = FIRST_ASSESSMENT_COLUMN; index < COLUMN_COUNT; ++index) {
        SQLite::Column column = statement.getColumn(index);
        const int type = column.getType();
        key += static_cast<char>(type);
        if (type == SQLITE_INTEGER) {
            const std::int64_t value = column.getInt64();
            key.append(reinterpret_cast<const char*>(&value), sizeof value);
        } else if (type == SQLITE_FLOAT) {
            const double value = column.getDouble();
            key.append(reinterpret_cast<const char*>(&value), sizeof value);
        } else if (type != SQLITE_NULL) {
            const int size = column.getBytes();
            key.append(static_cast<const char*>(column.getBlob()), static_cast<std::size_t>(size));
            key += '\x1f';
        }
    }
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

// Into one reused grade: the rows of a large class are read without a record per row.
void read_grade(RowReader& row, Grade& grade) {
    grade.student_id = row.int64();
    grade.value = row.optional_decimal(GRADE_VALUE_PLACES);
    grade.points = row.optional_decimal(POINTS_PLACES);
    grade.participation_symbol = row.text();
    grade.is_excused = row.boolean();
}

}  // namespace

std::size_t visit_standing_grades(SQLite::Database& db, const StandingGradeFilter& filter,
                                  const StandingGradeVisitor& visit) {
    SQLite::Statement statement(db, SELECT_STANDING_GRADES);
    std::optional<std::int64_t> term;
    if (filter.term)
        term = term_number(*filter.term);
    detail::bind_all(statement, filter.class_group_id, json_array(filter.student_ids),
                     json_array(filter.category_ids), term, term);

    std::size_t skipped = 0;
    std::size_t assessment_count = 0;
    StandingAssessment assessment;
    bool assessment_readable = false;
    Grade grade;
    std::string key;
    std::string last_key;
    while (statement.executeStep()) {
        try {
            assessment_key(statement, key);
            if (assessment_count == 0 || key != last_key) {
                std::swap(last_key, key);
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
    if (skipped > 0) {
        core::logger().warning(
            fmt::format("{} Ergebnisse des Fachs {} mit unlesbaren gespeicherten Werten zählen "
                        "nicht für die Durchschnitte",
                        skipped, filter.class_group_id));
    }
    return skipped;
}

}  // namespace pennrix::records
