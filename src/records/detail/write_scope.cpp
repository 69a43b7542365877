#include "records/detail/write_scope.h"

#include <string>

namespace pennrix::records::detail {

namespace {
const std::string SAVEPOINT = "SAVEPOINT pennrix_records_write";
const std::string RELEASE = "RELEASE pennrix_records_write";
const std::string ROLLBACK_TO = "ROLLBACK TO pennrix_records_write";
}  // namespace

WriteScope::WriteScope(db::Connection& db) : m_db(db) {
    if (!db.in_transaction()) {
        m_transaction.emplace(db);
    } else {
        m_db.exec(SAVEPOINT);
    }
}

WriteScope::~WriteScope() {
    if (m_transaction || m_released)
        return;  // the transaction rolls back by itself
    // Nothing may escape a destructor; a failed rollback leaves the caller's transaction to
    // its own owner.
    m_db.try_exec(ROLLBACK_TO);
    m_db.try_exec(RELEASE);
}

void WriteScope::commit() {
    if (m_transaction) {
        m_transaction->commit();
        return;
    }
    m_db.exec(RELEASE);
    m_released = true;
}

}  // namespace pennrix::records::detail
