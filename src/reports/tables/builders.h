// The six tables of the grade book; each reads the whole database at the moment it is built.
#pragma once

#include <span>

#include "reports/tables/report_filter.h"
#include "reports/tables/subject_standings.h"
#include "reports/tables/table.h"

namespace SQLite {
class Database;
}

namespace pennrix::reports {

// One row per subject, newest school year first, then class name, then subject.
Table subject_report_table(SQLite::Database& db);
// Per subject (in the subject list's order), one row per active student of its class.
Table student_report_table(SQLite::Database& db);
// One row per report-card grade record.
Table final_grades_table(SQLite::Database& db);
// Per subject and active student, one row per active category.
Table averages_table(SQLite::Database& db);
// One row per result, oldest school year first.
Table grades_table(SQLite::Database& db);

// The same tables for a part of the grade book: exactly the whole-book rows whose subject the
// filter includes, in the same order; the full grade list also keeps only the results of
// assessments of the chosen term. Subjects outside the filter cost no standings and no reads of
// their results.
Table subject_report_table_for(SQLite::Database& db, const ReportFilter& filter);
Table student_report_table_for(SQLite::Database& db, const ReportFilter& filter);
Table final_grades_table_for(SQLite::Database& db, const ReportFilter& filter);
Table averages_table_for(SQLite::Database& db, const ReportFilter& filter);
Table grades_table_for(SQLite::Database& db, const ReportFilter& filter);
// One row per grade audit entry, newest first.
Table grade_audit_table(SQLite::Database& db);

// The student report and the average list from standings computed once, for a caller that
// writes both.
Table student_report_of(SQLite::Database& db, std::span<const SubjectStandings> standings);
Table averages_of(std::span<const SubjectStandings> standings);

}  // namespace pennrix::reports
