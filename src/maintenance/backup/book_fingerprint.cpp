#include "maintenance/backup/book_fingerprint.h"

#include "db/connection.h"
#include "db/sqlite_engine.h"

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
    auto connection_file = db::open_sqlite(database, SQLITE_OPEN_READONLY, 5000);
    db::Connection& connection = *connection_file;
    auto tables = connection.prepare(
        "SELECT name FROM sqlite_master WHERE type = 'table' AND name LIKE "
        "'grades\\_%' ESCAPE '\\' ORDER BY name");
    std::vector<std::string> names;
    while (tables->step())
        names.push_back(std::string(tables->text(0)));
    // One read transaction, so that the counts belong together.
    connection.exec("BEGIN");
    for (const std::string& name : names) {
        auto counts = connection.prepare("SELECT count(*), coalesce(max(rowid), 0) FROM " +
                                         quoted_identifier(name));
        counts->step();
        const std::int64_t rows = counts->int64(0);
        const std::int64_t newest = counts->int64(1);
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
