// Media types of files by their extension, for static files, photos and downloads.
#pragma once

#include <filesystem>
#include <string>

namespace pennrix::web {

// By the file name's last extension, case-insensitive; text types carry "; charset=utf-8";
// an unknown extension gives "application/octet-stream".
std::string guess_content_type(const std::filesystem::path& path);

}  // namespace pennrix::web
