// Where a student's uploaded photo is stored in the media folder.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "records/school_structure.h"

namespace pennrix::records {

// Longest stored photo path, in characters.
inline constexpr std::size_t PHOTO_PATH_LENGTH = 100;

// "students/<class id or unassigned>/<student id or new>-<cleaned name>", relative to the media
// folder. The uploaded name is cut to its last path component and cleaned: surrounding spaces
// go, inner spaces become "_", and only letters and digits (of any script, after NFC
// composition), "_", "-" and "." stay; a stem with nothing left becomes "foto". A name whose
// file exists already under `media_root` gets "_" and 7 random letters or digits before its
// extension; a path over 100 characters loses characters at the end of the stem. The result
// never leaves "students/<class>/".
std::string student_photo_path(const Student& student, std::string_view uploaded_file_name,
                               const std::filesystem::path& media_root);

// One candidate of the rule above without looking at the folder: the plain name for attempt 0,
// a name with a fresh random suffix for every later attempt. For storing with an exclusive
// create, which alone is safe when two uploads pick a name at the same moment.
std::string student_photo_candidate(const Student& student, std::string_view uploaded_file_name,
                                    int attempt);

}  // namespace pennrix::records
