// The student photos taken over from an export archive.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace pennrix::db {
class Connection;
}
namespace pennrix::core {
class ZipReader;
}

namespace pennrix::reports {

// For every student row whose "photo_export_path" names a member of the archive: writes the
// member's bytes to "students/<class id or unassigned>/<file name>" in the media folder, the file
// name being the last path component of the row's "photo" (or "<id>.jpg" when it is empty or
// could lead elsewhere: ".", ".."), never overwriting a file (a taken name gets "_" and seven
// random letters and digits before its extension), and stores the photo name on the imported
// student. Every file written is added to `written` at once, so that a later failure can remove
// it. Gives the number of photos taken over. A damaged member throws ImportFailed.
std::int64_t import_student_photos(db::Connection& db, const core::ZipReader& archive,
                                   const nlohmann::json& students,
                                   const std::filesystem::path& media_root,
                                   std::vector<std::filesystem::path>& written);

}  // namespace pennrix::reports
