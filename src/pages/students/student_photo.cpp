/*
 * Stores uploaded student photos below the media root and removes them again, with file names
 * supplied by records::student_photo_candidate for each attempt.
 */
#include "pages/students/student_photo.h"

#include <filesystem>

#include "records/photo_path.h"
#include "web/files/upload_store.h"

namespace pennrix::pages {

std::string store_student_photo(const config::Settings& settings, const records::Student& student,
                                const web::UploadedFile& upload) {
    return web::store_upload(upload, settings.media_root, [&](int attempt) {
        return records::student_photo_candidate(student, upload.file_name, attempt);
    });
}

void discard_student_photo(const config::Settings& settings, const std::string& relative_path) {
    // With an error code, remove reports a failure here instead of throwing.
    std::error_code ignored;
    std::filesystem::remove(settings.media_root / relative_path, ignored);
}

}  // namespace pennrix::pages
