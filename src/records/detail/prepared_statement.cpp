/*
 * Runs one SQLite statement from compiling to finalizing. The constructor compiles the SQL, bind()
 * and bind_null() fill its parameters, then step() walks the rows or exec() runs a change. Between
 * two runs reset() must come before new values are bound, since SQLite refuses to bind to a
 * statement that is still running.
 */
#include "records/detail/prepared_statement.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <sqlite3.h>

namespace pennrix::records::detail {

PreparedStatement::PreparedStatement(SQLite::Database& db, const std::string& sql)
    : m_connection(db.getHandle()) {
    const int result = sqlite3_prepare_v2(m_connection, sql.c_str(), static_cast<int>(sql.size()),
                                          &m_statement, nullptr);
    // When compiling fails SQLite leaves the statement null, so nothing leaks although the
    // destructor does not run after a throwing constructor.
    if (result != SQLITE_OK)
        throw SQLite::Exception(m_connection, result);
}

PreparedStatement::~PreparedStatement() {
    sqlite3_finalize(m_statement);
}

namespace {

void check_bound(sqlite3* connection, int result) {
    if (result != SQLITE_OK)
        throw SQLite::Exception(connection, result);
}

}  // namespace

void PreparedStatement::bind(int index, std::int64_t value) {
    check_bound(m_connection, sqlite3_bind_int64(m_statement, index, value));
}

void PreparedStatement::bind(int index, std::string_view text) {
    // An empty view may point nowhere, and SQLite binds a null pointer as NULL, not as "".
    const char* data = text.empty() ? "" : text.data();
    check_bound(m_connection, sqlite3_bind_text(m_statement, index, data,
                                                static_cast<int>(text.size()), SQLITE_TRANSIENT));
}

void PreparedStatement::bind_null(int index) {
    check_bound(m_connection, sqlite3_bind_null(m_statement, index));
}

bool PreparedStatement::step() {
    const int result = sqlite3_step(m_statement);
    if (result == SQLITE_ROW)
        return true;
    if (result == SQLITE_DONE)
        return false;
    throw SQLite::Exception(m_connection, result);
}

int PreparedStatement::exec() {
    if (step())
        throw SQLite::Exception("exec() does not expect results");
    // SQLite keeps this count per connection for the last finished INSERT, UPDATE or DELETE, so it
    // is meaningful only right after such a statement.
    return sqlite3_changes(m_connection);
}

void PreparedStatement::reset() {
    // A failed step was reported by step(); reset() repeats its code, which is no news here.
    sqlite3_reset(m_statement);
}

void PreparedStatement::clear_bindings() {
    sqlite3_clear_bindings(m_statement);
}

}  // namespace pennrix::records::detail
