// The standings of every subject's active students, one batch per subject, for the student
// report and the average list.
#pragma once

#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "records/grading.h"
#include "records/school_structure.h"
#include "reports/tables/report_filter.h"
#include "services/grading/standing.h"

namespace pennrix::db {
class Connection;
}
namespace pennrix::reports {

struct SubjectStandings {
    records::ClassGroup class_group;
    std::string year_name;
    std::vector<records::Student> students;                     // active, by last and first name
    std::vector<records::GradeCategory> categories;             // active, by name
    std::map<std::int64_t, services::StudentStandingRow> rows;  // by student id, no term filter
};

// Every subject that has a class and that the filter includes, in the subject list's order.
std::vector<SubjectStandings> all_subject_standings(db::Connection& db,
                                                    const ReportFilter& filter = {});
// The same for the whole book, its results read in pieces on `db` and on `readers`
// (db::open_readers_of_same_moment), for a caller that opened them before reading anything.
std::vector<SubjectStandings> all_subject_standings(
    db::Connection& db, std::span<const std::unique_ptr<db::Connection>> readers);

// How many readers the whole book's reports read on beside the request's own connection.
std::size_t book_reader_count();

}  // namespace pennrix::reports
