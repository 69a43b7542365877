#include "web/request.h"

#include <fstream>
#include <sstream>

namespace pennrix::web {

TempFile::~TempFile() {
    std::error_code ignored;
    std::filesystem::remove(m_path, ignored);
}

std::string UploadedFile::read_all() const {
    if (!spooled_path)
        return content;
    std::ifstream in(*spooled_path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::string Request::host_without_port() const {
    std::string host = headers.get("Host").value_or("");
    if (!host.empty() && host.front() == '[') {
        auto end = host.find(']');
        return end == std::string::npos ? host : host.substr(0, end + 1);
    }
    auto colon = host.rfind(':');
    return colon == std::string::npos ? host : host.substr(0, colon);
}

std::string Request::full_path() const {
    return query_string.empty() ? path : path + "?" + query_string;
}

}  // namespace pennrix::web
