// Settings over a data folder and small queries shared by the database tests.
#pragma once

#include "config/settings.h"

#include "db/connection.h"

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
inline std::string query_text(db::Connection& database, const std::string& sql) {
    auto query = database.prepare(sql);
    return query->step() ? std::string(query->text(0)) : std::string();
}

inline long long query_int(db::Connection& database, const std::string& sql) {
    auto query = database.prepare(sql);
    return query->step() ? query->int64(0) : -1;
}

}  // namespace pennrix::db::testing
