// The data export archive "pennrix-export-v1": the whole grade book as JSON, CSV and photos.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace pennrix::db {
class Connection;
}
namespace pennrix::reports {

// Writes the archive into `output` while it is built, never holding a member whole: the photo
// members (ascending student id), then "manifest.json", "data/pennrix.json",
// "csv/noten-export.csv", the four report CSVs in definition order and "csv/noten-audit.csv",
// each compressed with Deflate. Stops early once `output` returns false. The grade book must not
// change meanwhile (one read transaction), else the manifest's counts may not match the data.
// On SQLite the connection keeps a larger page cache (8 MB) for the rest of its life: give it a
// connection of its own.
void write_export_zip(db::Connection& db, const std::filesystem::path& media_root,
                      const std::function<bool(std::string_view bytes)>& output);

// The same archive's bytes, in memory.
std::string build_export_zip(db::Connection& db, const std::filesystem::path& media_root);

}  // namespace pennrix::reports
