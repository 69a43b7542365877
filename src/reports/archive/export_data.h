// The data document of the export archive and the student photos written beside it.
#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <vector>

namespace SQLite {
class Database;
}

namespace pennrix::reports {

class ZipWriter;

// The whole grade book as the data document "data/pennrix.json": "school_profile" (read through
// its load operation, so an empty profile is created when there is none), then every record table
// ordered by id, each record with exactly its exported fields.
nlohmann::ordered_json export_data(SQLite::Database& db);

struct WrittenPhotos {
    std::vector<std::string> members;  // "media/student_photos/40-40-foto.jpg", in written order
    std::vector<std::string> missing;  // stored names whose files were not found
};

// Writes the photo of every student with a stored photo name, in ascending id order, as
// "media/student_photos/<id>-<file name>" and sets "photo_export_path" on that student's record
// in `data`. A file that does not exist (or a stored name that leads outside the media folder)
// is listed as missing and gives no member.
WrittenPhotos write_student_photos(ZipWriter& archive, nlohmann::ordered_json& data,
                                   const std::filesystem::path& media_root);

}  // namespace pennrix::reports
