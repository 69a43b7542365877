// Storing an uploaded file in the media folder under a name no other file has.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "web/request.h"

namespace pennrix::web {

// Gives the relative path to try for the attempt-th time (0, 1, 2, ...).
using NameCandidate = std::function<std::string(int attempt)>;

// Writes the upload to media_root / candidate(n) for the first n whose file does not exist yet,
// creating missing folders. The new file is created exclusively (a spooled upload is hard-linked,
// which is just as exclusive, and copied only where the file system has no links), so two
// uploads at the same moment never share or overwrite a file. Returns the relative path used.
// Throws std::system_error when the file cannot be written (a partly written file is removed).
std::string store_upload(const UploadedFile& upload, const std::filesystem::path& media_root,
                         const NameCandidate& candidate);

}  // namespace pennrix::web
