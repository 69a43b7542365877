// The data document of the export archive and the student photos written beside it.
#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pennrix::db {
class Connection;
}
namespace pennrix::core {
class ZipStreamWriter;
}

namespace pennrix::reports {

struct WrittenPhotos {
    std::vector<std::string> members;  // "media/student_photos/40-40-foto.jpg", in written order
    std::vector<std::string> missing;  // stored names whose files were not found
    std::map<std::int64_t, std::string> members_by_student;  // student id -> member
};

// Writes the photo of every student with a stored photo name, in ascending id order, as
// "media/student_photos/<id>-<file name>". A file that does not exist (or a stored name that
// leads outside the media folder) is listed as missing and gives no member.
WrittenPhotos write_student_photos(core::ZipStreamWriter& archive, db::Connection& db,
                                   const std::filesystem::path& media_root);

using RecordCounts = std::vector<std::pair<std::string_view, std::size_t>>;

struct DataDocument {
    std::string text;     // as json_text prints it
    RecordCounts counts;  // records per table key
};

// The whole grade book as the data document "data/pennrix.json": "school_profile" (read through
// its load operation, so an empty profile is created when there is none), then every record table
// ordered by id, each record with exactly its exported fields, and "photo_export_path" last on
// the records of the students whose photos were written. The text is written record by record,
// never held as a document as well.
DataDocument export_data_text(db::Connection& db, const WrittenPhotos& photos);
// The same text passed to `output` in pieces of some kilobytes while it is written; gives the
// counts.
RecordCounts write_export_data(db::Connection& db, const WrittenPhotos& photos,
                               const std::function<void(std::string_view piece)>& output);
// The number of records of every table of the document, as it would count them, without writing
// it (for the manifest, which comes first).
RecordCounts export_counts(db::Connection& db);

// The same document without photo paths, parsed (for comparing grade books).
nlohmann::ordered_json export_data(db::Connection& db);

}  // namespace pennrix::reports
