// Settings over a data folder and small queries shared by the database tests.
#pragma once

#include "config/settings.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <filesystem>
#include <string>

namespace pennrix::db::testing {

inline config::Settings settings_for(const std::filesystem::path& data_dir) {
    config::Settings settings;
    settings.local_mode = true;
    settings.data_dir = data_dir;
    settings.database_path = data_dir / "pennrix.sqlite3";
    return settings;
}

// The first column of the first row as text (empty for NULL).
inline std::string query_text(SQLite::Database& database, const std::string& sql) {
    SQLite::Statement query(database, sql);
    return query.executeStep() ? query.getColumn(0).getString() : std::string();
}

inline long long query_int(SQLite::Database& database, const std::string& sql) {
    SQLite::Statement query(database, sql);
    return query.executeStep() ? query.getColumn(0).getInt64() : -1;
}

}  // namespace pennrix::db::testing
