// The trigram indexes over the history logs' searched texts: their names and statements.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "db/connection.h"

namespace pennrix::db {

// The file's full-text tables (FTS5, trigram tokenizer) over the change log's label, context,
// field and values, and over the audit log's comments and symbols. They index the log rows in
// place (external content, rowid = the entry's id); triggers keep them in step with every
// insert, update and delete. Outside the "grades_" names on purpose: they hold no records of
// their own, so nothing that walks the stored tables (fingerprints, archives) may take them for
// data.
inline constexpr std::string_view CHANGE_LOG_TEXT_TABLE = "history_changelog_text";
inline constexpr std::string_view AUDIT_LOG_TEXT_TABLE = "history_gradeauditlog_text";

// "grades"/"0004_history_text_index": on the file the two full-text tables, their triggers and
// their first fill; on the server the trigram extension pg_trgm (created when the database user
// may, else the migration fails with a German sentence naming what the administrator has to do)
// and its GIN indexes on the same columns, which the server's planner uses for ILIKE by itself.
std::vector<std::string> grades_history_text_index_statements(Engine engine = Engine::sqlite);

}  // namespace pennrix::db
