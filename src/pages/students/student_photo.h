// Storing an uploaded photo as a student's photo file in the media folder.
#pragma once

#include <string>

#include "config/settings.h"
#include "records/school_structure.h"
#include "web/request.h"

namespace pennrix::pages {

// Writes the upload under a new name in the student's photo folder (an existing file is never
// replaced) and returns the relative path for `Student::photo`. Throws std::system_error or
// std::filesystem::filesystem_error when the media folder cannot be written.
std::string store_student_photo(const config::Settings& settings, const records::Student& student,
                                const web::UploadedFile& upload);

// Removes a photo file stored by store_student_photo when the student could not be saved.
void discard_student_photo(const config::Settings& settings, const std::string& relative_path);

}  // namespace pennrix::pages
