// A file sent as an HTTP answer: shared by the static stage and the media route.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>

#include "web/request.h"
#include "web/response.h"

namespace pennrix::web {

// 200 with the file as body_file (sent as is, never compressed again), the given Content-Type and
// Last-Modified of last_modified_source; or 304 without body when the request's If-Modified-Since
// is not older than that file. Throws std::filesystem::filesystem_error when a file vanished.
Response file_response(const Request& request, const std::filesystem::path& body_file,
                       const std::filesystem::path& last_modified_source, std::string content_type);
// The same with the time for Last-Modified already known (whole seconds); throws nothing.
Response file_response(const Request& request, const std::filesystem::path& body_file,
                       std::chrono::system_clock::time_point modified, std::string content_type);

}  // namespace pennrix::web
