// Taking over a whole grade book from an export archive into an empty installation.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "reports/import/import_failed.h"

namespace pennrix::db {
class Connection;
}
namespace pennrix::reports {

// One line of the import's result: "Schuljahre" 2.
struct ImportCount {
    std::string label;
    std::int64_t number = 0;
};
using ImportCounts = std::vector<ImportCount>;

// True when there is no school year and no class; other tables are not looked at.
bool app_is_empty(db::Connection& db);

// Imports an archive of the formats "pennrix-export-v1" or "kardolin-organization-export-v1",
// given as its bytes or as a file (read in place, never unpacked), into `db`, writing the student
// photos below `media_root`. All or nothing: one transaction; photo files written are removed
// again when anything fails. Gives the counts ("Schuljahre", "Klassen", "Fächer",
// "Notenschlüssel", "Kategorien", "Schüler", "Leistungen", "Noten", "Abschlussnoten",
// "Beobachtungen", "Fotos"); throws ImportFailed with the teacher's message otherwise.
ImportCounts import_export_zip(db::Connection& db, const std::filesystem::path& media_root,
                               std::string_view archive_bytes);
ImportCounts import_export_zip_file(db::Connection& db, const std::filesystem::path& media_root,
                                    const std::filesystem::path& archive_file);

// "2 Schuljahre, 1 Klassen, …" as the change log records it.
std::string counts_text(const ImportCounts& counts);

}  // namespace pennrix::reports
