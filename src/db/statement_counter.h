// Counting the SQL statements that a piece of code runs on a connection (tests, benchmarks).
#pragma once

#include <sqlite3.h>

#include <cstdint>

#include "db/connection.h"

namespace pennrix::db {

// Counts every statement started on the connection while it lives (SQLite's trace hook, the
// server engine's own count); only one counter per connection at a time.
class StatementCounter {
  public:
    explicit StatementCounter(Connection& db)
        : m_db(db), m_handle(db.sqlite_handle()), m_sent_before(db.statements_sent()) {
        if (m_handle)
            sqlite3_trace_v2(m_handle, SQLITE_TRACE_STMT, &StatementCounter::count, this);
    }
    ~StatementCounter() {
        if (m_handle)
            sqlite3_trace_v2(m_handle, 0, nullptr, nullptr);
    }
    StatementCounter(const StatementCounter&) = delete;
    StatementCounter& operator=(const StatementCounter&) = delete;

    int statements() const {
        if (m_handle)
            return m_statements;
        return static_cast<int>(m_db.statements_sent() - m_sent_before);
    }

  private:
    static int count(unsigned, void* context, void*, void*) {
        ++static_cast<StatementCounter*>(context)->m_statements;
        return 0;
    }

    Connection& m_db;
    sqlite3* m_handle;
    std::uint64_t m_sent_before;
    int m_statements = 0;
};

}  // namespace pennrix::db
