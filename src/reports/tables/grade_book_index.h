// The school structure of the whole grade book read once and looked up by id while tables are
// built, so that a table costs a fixed number of queries.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "records/grading.h"
#include "records/school_structure.h"
#include "reports/tables/report_filter.h"

namespace pennrix::db {
class Connection;
}
namespace pennrix::reports {

struct GradeBookIndex {
    std::unordered_map<std::int64_t, records::SchoolYear> years;
    std::unordered_map<std::int64_t, records::ClassGroup> class_groups;
    std::unordered_map<std::int64_t, records::Student> students;
    std::unordered_map<std::int64_t, records::GradeCategory> categories;
    std::unordered_map<std::int64_t, records::Assessment> assessments;

    static GradeBookIndex load(db::Connection& db);
    // The same, with only the assessments of the subjects that the filter includes (the rest
    // of the book's assessments are most of what the index would read).
    static GradeBookIndex load(db::Connection& db, const ReportFilter& filter);

    // Lookups that tolerate a record that is gone: an empty record (empty names, year start
    // 1970-01-01) stands in, so a table never fails on a dangling link.
    const records::SchoolYear& year_of(const records::ClassGroup& group) const;
    const records::ClassGroup& class_group(std::int64_t id) const;
    const records::Student& student(std::int64_t id) const;
    const records::GradeCategory& category(std::int64_t id) const;
    const records::Assessment& assessment(std::int64_t id) const;
};

}  // namespace pennrix::reports
