// The six tables of the grade book, each produced row by row into a sink as it reads the
// database, so that no table is ever held whole.
#pragma once

#include <span>

#include "reports/tables/grade_book_index.h"
#include "reports/tables/report_filter.h"
#include "reports/tables/subject_standings.h"
#include "reports/tables/table.h"

namespace pennrix::db {
class Connection;
}
namespace pennrix::reports {

// Writes one table into `sink`: `begin`, every row, `end`; it stops early (without `end`) once
// the sink refuses a row.
using TableProducer = void (*)(db::Connection& db, TableSink& sink);

// One row per subject, newest school year first, then class name, then subject.
void write_subject_report(db::Connection& db, TableSink& sink);
// Per subject (in the subject list's order), one row per active student of its class.
void write_student_report(db::Connection& db, TableSink& sink);
// One row per report-card grade record.
void write_final_grades(db::Connection& db, TableSink& sink);
// Per subject and active student, one row per active category.
void write_averages(db::Connection& db, TableSink& sink);
// One row per result, oldest school year first.
void write_grades(db::Connection& db, TableSink& sink);
// One row per grade audit entry, newest first.
void write_grade_audit(db::Connection& db, TableSink& sink);

// The same tables for a part of the grade book: exactly the whole-book rows whose subject the
// filter includes, in the same order; the full grade list also keeps only the results of
// assessments of the chosen term. Subjects outside the filter cost no standings and no reads of
// their results.
void write_subject_report_for(db::Connection& db, const ReportFilter& filter, TableSink& sink);
void write_student_report_for(db::Connection& db, const ReportFilter& filter, TableSink& sink);
void write_final_grades_for(db::Connection& db, const ReportFilter& filter, TableSink& sink);
void write_averages_for(db::Connection& db, const ReportFilter& filter, TableSink& sink);
void write_grades_for(db::Connection& db, const ReportFilter& filter, TableSink& sink);

// The subject list as the downloads head it: "Aktive Schüler" with the umlaut (the export
// archive's copy keeps the plain form).
void write_subject_download_for(db::Connection& db, const ReportFilter& filter, TableSink& sink);
void write_subject_download(db::Connection& db, TableSink& sink);

// The student report and the average list from standings computed once, for a caller that
// writes both.
void write_student_report_of(db::Connection& db, std::span<const SubjectStandings> standings,
                             TableSink& sink);
void write_averages_of(std::span<const SubjectStandings> standings, TableSink& sink);

// The whole-book grade list, report-card grades and audit from a grade book index loaded once,
// for a caller that writes all three (the export archive): loading it reads every assessment.
// The grade list's results are read on `readers` (db::open_readers_of_same_moment), if any.
void write_grades_of(db::Connection& db, const GradeBookIndex& index, TableSink& sink,
                     std::span<const std::unique_ptr<db::Connection>> readers = {});
void write_final_grades_of(db::Connection& db, const GradeBookIndex& index, TableSink& sink);
void write_grade_audit_of(db::Connection& db, const GradeBookIndex& index, TableSink& sink);

// The whole table of a producer, for small tables and tests.
Table collect_table(db::Connection& db, TableProducer produce);

}  // namespace pennrix::reports
