// The checks an uploaded backup passes before a restore changes anything.
#pragma once

#include <filesystem>
#include <string>

namespace pennrix::maintenance {

// Checks "upload.zip" in the work folder and unpacks it into "extracted" below it; gives the
// extraction folder. An archive with encrypted members is read with `password`. Throws
// BackupError with the message for the first check that fails.
std::filesystem::path check_and_extract_upload(const std::filesystem::path& work_folder,
                                               const std::string& password);

}  // namespace pennrix::maintenance
