#include "web/request.h"

#include <stdexcept>

#include "core/files.h"

namespace pennrix::web {

TempFile::~TempFile() {
    std::error_code ignored;
    std::filesystem::remove(m_path, ignored);
}

std::string UploadedFile::read_all() const {
    if (!spooled_path)
        return content;
    // A spool file that vanished must not pass for an empty upload.
    auto bytes = core::read_file_bytes(*spooled_path);
    if (!bytes)
        throw std::runtime_error("Hochgeladene Datei nicht lesbar: " + spooled_path->string());
    return *bytes;
}

std::string Request::host_without_port() const {
    std::string host = headers.get("Host").value_or("");
    std::size_t end = host.size();
    if (!host.empty() && host.front() == '[') {
        auto bracket = host.find(']');
        end = bracket == std::string::npos ? host.size() : bracket + 1;
    } else if (auto colon = host.rfind(':'); colon != std::string::npos) {
        end = colon;
    }
    if (end == host.size())
        return host;
    // Whatever follows the host must be a port; "localhost:abc" names no host at all.
    std::string_view port = std::string_view(host).substr(end);
    if (port.size() < 2 || port.front() != ':' ||
        port.find_first_not_of("0123456789", 1) != std::string_view::npos) {
        return {};
    }
    return host.substr(0, end);
}

std::string Request::full_path() const {
    return query_string.empty() ? path : path + "?" + query_string;
}

}  // namespace pennrix::web
