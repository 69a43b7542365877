// The standings of every subject's active students, one batch per subject, for the student
// report and the average list.
#pragma once

#include <functional>
#include <map>
#include <vector>

#include "records/grading.h"
#include "records/school_structure.h"
#include "services/grading/standing.h"

namespace SQLite {
class Database;
}

namespace pennrix::reports {

struct SubjectStandings {
    const records::ClassGroup& class_group;
    const std::string& year_name;
    const std::vector<records::Student>& students;          // active, by last and first name
    const std::vector<records::GradeCategory>& categories;  // active, by name
    const std::map<std::int64_t, services::StudentStandingRow>&
        rows;  // by student id, no term filter
};

// Calls `visit` for every subject in the subject list's order that has a class.
void for_each_subject_standings(SQLite::Database& db,
                                const std::function<void(const SubjectStandings&)>& visit);

}  // namespace pennrix::reports
