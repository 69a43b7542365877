// Internal: one prepared statement of the records on the connection of our own. Errors leave as
// db::DatabaseError with the engine's message.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <span>

#include "db/connection.h"

namespace pennrix::records::detail {

class PreparedStatement {
  public:
    PreparedStatement(db::Connection& db, const std::string& sql) : m_statement(db.prepare(sql)) {}

    // Parameters count from 1; the text is copied.
    void bind(int index, std::int64_t value) { m_statement->bind(index, value); }
    void bind(int index, std::string_view text) { m_statement->bind(index, text); }
    void bind_null(int index) { m_statement->bind_null(index); }
    void bind_ids(int index, std::span<const std::int64_t> ids) {
        m_statement->bind_ids(index, ids);
    }

    // The next row: true while there is one.
    bool step() { return m_statement->step(); }
    // Runs a statement that gives no rows; the number of rows it changed.
    int exec() { return m_statement->exec(); }
    // Ready to run again, with the bound values kept or cleared.
    void reset() { m_statement->reset(); }
    void clear_bindings() { m_statement->clear_bindings(); }

    const db::Statement& statement() const { return *m_statement; }

  private:
    std::unique_ptr<db::Statement> m_statement;
};

}  // namespace pennrix::records::detail
