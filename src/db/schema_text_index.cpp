#include "db/schema_text_index.h"

#include <cctype>

#include "core/text.h"

namespace pennrix::db {

namespace {

struct IndexedLog {
    std::string_view log_table;
    std::string_view text_table;
    std::vector<std::string_view> columns;
};

std::vector<IndexedLog> indexed_logs() {
    return {
        {"grades_changelog",
         CHANGE_LOG_TEXT_TABLE,
         {"object_label", "context", "field_label", "old_value", "new_value"}},
        {"grades_gradeauditlog",
         AUDIT_LOG_TEXT_TABLE,
         {"old_comment", "new_comment", "old_participation_symbol", "new_participation_symbol"}},
    };
}

std::string joined(const std::vector<std::string_view>& columns, std::string_view prefix) {
    std::string list;
    for (const auto column : columns)
        list += (list.empty() ? "" : ", ") + std::string(prefix) + std::string(column);
    return list;
}

// FTS5's own commands for an external-content table: a row is added under its rowid, and taken
// out again by handing over the values it was indexed with.
std::string index_row(const IndexedLog& log, std::string_view row) {
    return "INSERT INTO " + core::double_quoted(log.text_table) + " (rowid, " +
           joined(log.columns, "") + ") VALUES (" + std::string(row) + ".id, " +
           joined(log.columns, std::string(row) + ".") + "); ";
}

std::string unindex_row(const IndexedLog& log) {
    const std::string table = core::double_quoted(log.text_table);
    return "INSERT INTO " + table + " (" + table + ", rowid, " + joined(log.columns, "") +
           ") VALUES ('delete', old.id, " + joined(log.columns, "old.") + "); ";
}

// "<text table>_insert" and so on: one trigger per kind of write on the log.
std::string trigger(const IndexedLog& log, std::string_view event, const std::string& body) {
    std::string name(log.text_table);
    name += '_';
    for (char c : event)
        name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string statement = "CREATE TRIGGER " + core::double_quoted(name) + " AFTER ";
    statement.append(event).append(" ON ").append(core::double_quoted(log.log_table));
    return statement.append(" BEGIN ").append(body).append("END");
}

// The index holds only the trigrams and their places (the texts stay in the log, read by rowid);
// without column sizes, which serve only ranking, it is about a quarter smaller.
std::vector<std::string> file_statements(const IndexedLog& log) {
    const std::string table = core::double_quoted(log.text_table);
    return {
        "CREATE VIRTUAL TABLE " + table + " USING fts5(" + joined(log.columns, "") +
            ", content='" + std::string(log.log_table) +
            "', content_rowid='id', columnsize=0, tokenize='trigram')",
        trigger(log, "INSERT", index_row(log, "new")),
        trigger(log, "DELETE", unindex_row(log)),
        trigger(log, "UPDATE", unindex_row(log) + index_row(log, "new")),
        "INSERT INTO " + table + " (" + table + ") VALUES ('rebuild')",
    };
}

// pg_trgm is a trusted extension: the owner of the database (or anyone with CREATE on it) may
// create it without being a superuser. Anyone else gets a sentence that says what to do.
const std::string CREATE_TRIGRAM_EXTENSION =
    "DO $$ BEGIN "
    "IF NOT EXISTS (SELECT 1 FROM pg_extension WHERE extname = 'pg_trgm') THEN "
    "CREATE EXTENSION pg_trgm; "
    "END IF; "
    "EXCEPTION WHEN OTHERS THEN RAISE EXCEPTION "
    "'Die PostgreSQL-Erweiterung „pg_trgm“ fehlt in dieser Datenbank und kann nicht angelegt "
    "werden (%). Bitte als Eigentümer der Datenbank oder als Administrator einmal „CREATE "
    "EXTENSION pg_trgm;“ in ihr ausführen und Pennrix neu starten.', SQLERRM; "
    "END $$";

std::vector<std::string> server_statements() {
    std::vector<std::string> statements = {CREATE_TRIGRAM_EXTENSION};
    for (const auto& log : indexed_logs()) {
        std::string columns;
        for (const auto column : log.columns)
            columns += (columns.empty() ? "" : ", ") + core::double_quoted(column) + " gin_trgm_ops";
        statements.push_back("CREATE INDEX " +
                             core::double_quoted(std::string(log.text_table) + "_idx") + " ON " +
                             core::double_quoted(log.log_table) + " USING gin (" + columns + ")");
    }
    return statements;
}

}  // namespace

std::vector<std::string> grades_history_text_index_statements(Engine engine) {
    if (engine == Engine::postgres)
        return server_statements();
    std::vector<std::string> statements;
    for (const auto& log : indexed_logs()) {
        auto of_log = file_statements(log);
        statements.insert(statements.end(), of_log.begin(), of_log.end());
    }
    return statements;
}

}  // namespace pennrix::db
