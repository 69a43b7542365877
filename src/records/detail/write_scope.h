// Internal: all-or-nothing for the statements of one save or delete rule.
#pragma once

#include "db/connection.h"

#include <optional>


namespace pennrix::records::detail {

// Outside a transaction it opens one (db::Transaction: the write lock is taken before the first
// read, so a second writer waits instead of failing); inside the caller's transaction it sets a
// savepoint, so that a failed rule undoes only its own statements and the caller decides about
// the rest. Without commit() everything is undone when the scope ends.
class WriteScope {
  public:
    explicit WriteScope(db::Connection& db);
    ~WriteScope();
    WriteScope(const WriteScope&) = delete;
    WriteScope& operator=(const WriteScope&) = delete;

    // Throws when the commit fails (a deferred reference check); everything is then undone.
    void commit();

  private:
    db::Connection& m_db;
    std::optional<db::Transaction> m_transaction;  // empty when nested in the caller's
    bool m_released = false;
};

}  // namespace pennrix::records::detail
