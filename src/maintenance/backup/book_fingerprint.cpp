#include "maintenance/backup/book_fingerprint.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <vector>

namespace pennrix::maintenance {

namespace fs = std::filesystem;

namespace {

constexpr const char* PROFILE_TABLE = "grades_schoolprofile";

std::string quoted_identifier(const std::string& name) {
    std::string quoted = "\"";
    for (char c : name)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

}  // namespace

BookFingerprint read_book_fingerprint(const fs::path& database) {
    BookFingerprint book;
    if (!fs::exists(database))
        return book;
    SQLite::Database connection(database, SQLite::OPEN_READONLY, 5000);
    SQLite::Statement tables(connection,
                             "SELECT name FROM sqlite_master WHERE type = 'table' AND name LIKE "
                             "'grades\\_%' ESCAPE '\\' ORDER BY name");
    std::vector<std::string> names;
    while (tables.executeStep())
        names.push_back(tables.getColumn(0).getString());
    // One read transaction, so that the counts belong together.
    connection.exec("BEGIN");
    for (const std::string& name : names) {
        SQLite::Statement counts(
            connection, "SELECT count(*), coalesce(max(rowid), 0) FROM " + quoted_identifier(name));
        counts.executeStep();
        const std::int64_t rows = counts.getColumn(0).getInt64();
        const std::int64_t newest = counts.getColumn(1).getInt64();
        book.text += name + ":" + std::to_string(rows) + ":" + std::to_string(newest) + ";";
        if (rows > 0 && name != PROFILE_TABLE)
            book.empty = false;
        if (name == "grades_gradeauditlog")
            book.result_mark = newest;
    }
    connection.exec("COMMIT");
    return book;
}

}  // namespace pennrix::maintenance
