// The schema statements that the carried migrations run.
#pragma once

#include <string>
#include <vector>

namespace pennrix::db {

// "grades"/"0001_initial": the thirteen record tables with their reference indexes.
std::vector<std::string> grades_initial_statements();
// "grades"/"0002_change_log": the change log and its object index.
std::vector<std::string> grades_change_log_statements();
// "sessions"/"0001_initial": the web toolkit's session store.
std::vector<std::string> sessions_initial_statements();

}  // namespace pennrix::db
