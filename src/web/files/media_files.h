// The media route: uploaded files (student photos) served from the media folder.
#pragma once

#include <filesystem>
#include <string_view>

#include "web/request.h"
#include "web/response.h"

namespace pennrix::web {

// relative_path is the rest of the URL path after the media prefix, already percent-decoded.
// A path that leads out of the folder (by "..", or by a symlink pointing elsewhere) gives 400;
// a folder or a missing file 404; a file 200 with its bytes, Content-Length and Last-Modified,
// or 304 when If-Modified-Since is not older than the file. JPEG and PNG files go out with their
// image type to be shown inline; every other file only as a download (octet-stream, attachment,
// "Content-Security-Policy: sandbox"), so an uploaded page or SVG can never run script here.
Response serve_media_file(const Request& request, const std::filesystem::path& media_root,
                          std::string_view relative_path);

}  // namespace pennrix::web
