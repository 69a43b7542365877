// The six tables of the grade book, each produced row by row into a sink as it reads the
// database, so that no table is ever held whole.
#pragma once

#include <span>

#include "reports/tables/subject_standings.h"
#include "reports/tables/table.h"

namespace SQLite {
class Database;
}

namespace pennrix::reports {

// Writes one table into `sink`: `begin`, every row, `end`; it stops early (without `end`) once
// the sink refuses a row.
using TableProducer = void (*)(SQLite::Database& db, TableSink& sink);

// One row per subject, newest school year first, then class name, then subject.
void write_subject_report(SQLite::Database& db, TableSink& sink);
// Per subject (in the subject list's order), one row per active student of its class.
void write_student_report(SQLite::Database& db, TableSink& sink);
// One row per report-card grade record.
void write_final_grades(SQLite::Database& db, TableSink& sink);
// Per subject and active student, one row per active category.
void write_averages(SQLite::Database& db, TableSink& sink);
// One row per result, oldest school year first.
void write_grades(SQLite::Database& db, TableSink& sink);
// One row per grade audit entry, newest first.
void write_grade_audit(SQLite::Database& db, TableSink& sink);

// The student report and the average list from standings computed once, for a caller that
// writes both.
void write_student_report_of(SQLite::Database& db, std::span<const SubjectStandings> standings,
                             TableSink& sink);
void write_averages_of(std::span<const SubjectStandings> standings, TableSink& sink);

// The whole table of a producer, for small tables and tests.
Table collect_table(SQLite::Database& db, TableProducer produce);

}  // namespace pennrix::reports
