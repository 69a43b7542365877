// Builders for the services tests: a migrated database with a class, its subjects, categories,
// assessments and results, and a counter of the SQL statements a piece of code runs.
#pragma once

#include <sqlite3.h>

#include <string>

#include "records/grade_repository.h"
#include "unit/records/records_test_support.h"

namespace pennrix::services::testing {

using records::testing::day;
using records::testing::dec;

// Takes the database and the class, subject and student helpers from RecordsTest. The builders
// save at once and depend on each other by id: category() first, then assessment() with the
// category it returned, then result() with the assessment's id.
class ServicesTest : public records::testing::RecordsTest {
  protected:
    records::GradeCategory category(std::int64_t group_id, const std::string& name,
                                    records::EntryType type = records::EntryType::NOTE,
                                    const std::string& weight = "1.00", bool active = true) {
        records::GradeCategory made;
        made.class_group_id = group_id;
        made.name = name;
        made.entry_type = type;
        made.weight = dec(weight);
        made.is_active = active;
        records::GradeCategoryRepository(db()).save(made);
        return made;
    }

    records::Assessment assessment(const records::GradeCategory& in, const std::string& weight,
                                   records::Term term = records::Term::FIRST,
                                   std::optional<std::string> max_points = std::nullopt) {
        records::Assessment made;
        made.class_group_id = in.class_group_id;
        made.category_id = in.id;
        // The counter keeps titles distinct within one test; the first is "Leistung 1".
        made.title = "Leistung " + std::to_string(++m_titles);
        made.date = day("2025-10-01");
        made.term = term;
        made.weight = dec(weight);
        // Without max_points the field stays unset, and a points result then has nothing to be
        // measured against, so it gets no computed grade.
        if (max_points)
            made.max_points = dec(*max_points);
        records::AssessmentRepository(db()).save(made);
        return made;
    }

    // A result as the grade entry stores it: a grade ("2.0"), points, a symbol, excused.
    records::Grade result(std::int64_t student_id, std::int64_t assessment_id,
                          std::optional<std::string> value, std::string symbol = "",
                          std::optional<std::string> points = std::nullopt, bool excused = false) {
        records::Grade grade;
        grade.student_id = student_id;
        grade.assessment_id = assessment_id;
        // An absent value leaves the grade unset, which is not the same as an entered one; the
        // points below work alike.
        if (value)
            grade.value = dec(*value);
        if (points)
            grade.points = dec(*points);
        grade.participation_symbol = symbol;
        grade.is_excused = excused;
        records::GradeRepository(db()).save(grade);
        return grade;
    }

    void run_sql(const std::string& sql) { db().exec(sql); }

  private:
    int m_titles = 0;
};

// Counts the statements run on a connection while it lives (SQLite's trace hook).
class StatementCounter {
  public:
    explicit StatementCounter(SQLite::Database& db) : m_handle(db.getHandle()) {
        // SQLite keeps one trace callback per connection, so a second counter on the same
        // connection would replace this one. The callback gets the address of this object, which
        // must therefore stay where it is.
        sqlite3_trace_v2(m_handle, SQLITE_TRACE_STMT, &StatementCounter::count, this);
    }
    // Mask 0 switches the trace off; otherwise the connection would call back into a destroyed
    // object.
    ~StatementCounter() { sqlite3_trace_v2(m_handle, 0, nullptr, nullptr); }
    // A copy would not be registered itself, and its destructor would switch off the trace of the
    // original.
    StatementCounter(const StatementCounter&) = delete;
    StatementCounter& operator=(const StatementCounter&) = delete;

    int statements() const { return m_statements; }

  private:
    static int count(unsigned, void* context, void*, void*) {
        ++static_cast<StatementCounter*>(context)->m_statements;
        return 0;
    }

    sqlite3* m_handle;
    int m_statements = 0;
};

}  // namespace pennrix::services::testing
