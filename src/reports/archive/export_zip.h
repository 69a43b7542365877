// The data export archive "pennrix-export-v1": the whole grade book as JSON, CSV and photos.
#pragma once

#include <filesystem>
#include <string>

namespace SQLite {
class Database;
}

namespace pennrix::reports {

// The archive's bytes, built in memory: the photo members (ascending student id), then
// "manifest.json", "data/pennrix.json", "csv/noten-export.csv", the four report CSVs in
// definition order and "csv/noten-audit.csv", each compressed with Deflate.
std::string build_export_zip(SQLite::Database& db, const std::filesystem::path& media_root);

}  // namespace pennrix::reports
