#include "web/files/file_response.h"

#include <chrono>

#include "web/files/http_date.h"

namespace pennrix::web {

namespace {

std::chrono::system_clock::time_point modification_time(const std::filesystem::path& file) {
    const auto written = std::chrono::file_clock::to_sys(std::filesystem::last_write_time(file));
    // HTTP dates carry whole seconds. Without the floor a file written at 10:00:00.7 would be
    // later than its own Last-Modified of 10:00:00 and never give 304.
    return std::chrono::floor<std::chrono::seconds>(written);
}

}  // namespace

Response file_response(const Request& request, const std::filesystem::path& body_file,
                       const std::filesystem::path& last_modified_source,
                       std::string content_type) {
    return file_response(request, body_file, modification_time(last_modified_source),
                         std::move(content_type));
}

Response file_response(const Request& request, const std::filesystem::path& body_file,
                       std::chrono::system_clock::time_point modified, std::string content_type) {
    Response response;
    response.compressible = false;
    response.headers.set("Last-Modified", format_http_date(modified));
    const auto since = parse_http_date(request.headers.get("If-Modified-Since").value_or(""));
    if (since && modified <= *since) {
        response.status = 304;
        return response;
    }
    response.headers.set("Content-Type", std::move(content_type));
    response.body_file = body_file;
    return response;
}

}  // namespace pennrix::web
