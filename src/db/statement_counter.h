// Counting the SQL statements that a piece of code runs on a connection (tests, benchmarks).
#pragma once

#include <sqlite3.h>
#include "db/connection.h"

namespace pennrix::db {

// Counts every statement started on the connection while it lives (SQLite's trace hook); only
// one counter per connection at a time.
class StatementCounter {
  public:
    explicit StatementCounter(db::Connection& db) : m_handle(db.sqlite_handle()) {
        sqlite3_trace_v2(m_handle, SQLITE_TRACE_STMT, &StatementCounter::count, this);
    }
    ~StatementCounter() { sqlite3_trace_v2(m_handle, 0, nullptr, nullptr); }
    StatementCounter(const StatementCounter&) = delete;
    StatementCounter& operator=(const StatementCounter&) = delete;

    int statements() const { return m_statements; }

  private:
    static int count(unsigned, void* context, void*, void*) {
        ++static_cast<StatementCounter*>(context)->m_statements;
        return 0;
    }

    sqlite3* m_handle;
    int m_statements = 0;
};

}  // namespace pennrix::db
