// The schema statements that the carried migrations run, written for either engine from the
// stored tables' descriptions.
#pragma once

#include <string>
#include <vector>

#include "db/connection.h"

namespace pennrix::db {

struct TableDescription;

// "grades"/"0001_initial": the thirteen record tables with their reference indexes.
std::vector<std::string> grades_initial_statements(Engine engine = Engine::sqlite);
// "grades"/"0002_change_log": the change log and its object index.
std::vector<std::string> grades_change_log_statements(Engine engine = Engine::sqlite);
// "grades"/"0003_history_time_indexes": both history logs indexed by time, so that the change
// history reads its newest (matching) entries without sorting whole logs.
std::vector<std::string> grades_history_time_index_statements(Engine engine = Engine::sqlite);
// "sessions"/"0001_initial": the web toolkit's session store.
std::vector<std::string> sessions_initial_statements(Engine engine = Engine::sqlite);

// "CREATE TABLE" for one described table, with its columns, reference rules and uniqueness rules.
std::string create_table_statement(Engine engine, const TableDescription& table,
                                   bool if_not_exists = false);

}  // namespace pennrix::db
