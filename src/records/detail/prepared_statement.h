// Internal: one prepared statement on the raw connection handle. The records read thousands of
// values per page; reading them straight from the statement costs no wrapper object per value.
// Errors leave as SQLite::Exception, with the connection's message and codes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace SQLite {
class Database;
}

namespace pennrix::records::detail {

class PreparedStatement {
  public:
    PreparedStatement(SQLite::Database& db, const std::string& sql);
    ~PreparedStatement();
    PreparedStatement(const PreparedStatement&) = delete;
    PreparedStatement& operator=(const PreparedStatement&) = delete;

    // Parameters count from 1; the text is copied.
    void bind(int index, std::int64_t value);
    void bind(int index, std::string_view text);
    void bind_null(int index);

    // The next row: true while there is one.
    bool step();
    // Runs a statement that gives no rows; the number of rows it changed.
    int exec();
    // Ready to run again, with the bound values kept or cleared.
    void reset();
    void clear_bindings();

    sqlite3_stmt* handle() const { return m_statement; }

  private:
    sqlite3* m_connection = nullptr;
    sqlite3_stmt* m_statement = nullptr;
};

}  // namespace pennrix::records::detail
