#include "records/detail/write_scope.h"

#include <sqlite3.h>

namespace pennrix::records::detail {

namespace {
constexpr const char* SAVEPOINT_NAME = "pennrix_records_write";
}

WriteScope::WriteScope(SQLite::Database& db)
    : m_db(db), m_nested(sqlite3_get_autocommit(db.getHandle()) == 0) {
    if (m_nested) {
        m_db.exec(std::string("SAVEPOINT ") + SAVEPOINT_NAME);
    } else {
        m_db.exec("BEGIN IMMEDIATE");
    }
}

WriteScope::~WriteScope() {
    if (m_done)
        return;
    // Nothing may escape a destructor; a failed rollback leaves the connection to its owner.
    if (m_nested) {
        m_db.tryExec(std::string("ROLLBACK TO ") + SAVEPOINT_NAME);
        m_db.tryExec(std::string("RELEASE ") + SAVEPOINT_NAME);
    } else if (sqlite3_get_autocommit(m_db.getHandle()) == 0) {
        m_db.tryExec("ROLLBACK");
    }
}

void WriteScope::commit() {
    m_db.exec(m_nested ? std::string("RELEASE ") + SAVEPOINT_NAME : std::string("COMMIT"));
    m_done = true;
}

}  // namespace pennrix::records::detail
