// The schema statements that the carried migrations run.
#pragma once

#include <string>
#include <vector>

namespace pennrix::db {

// "grades"/"0001_initial": the thirteen record tables with their reference indexes.
std::vector<std::string> grades_initial_statements();
// "grades"/"0002_change_log": the change log and its object index.
std::vector<std::string> grades_change_log_statements();
// "grades"/"0003_history_time_indexes": both history logs indexed by time, so that the change
// history reads its newest (matching) entries without sorting whole logs.
std::vector<std::string> grades_history_time_index_statements();
// "sessions"/"0001_initial": the web toolkit's session store.
std::vector<std::string> sessions_initial_statements();

}  // namespace pennrix::db
