// An HTTP response built by a stage or a handler, sent by the server wrapper.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "web/headers.h"

namespace pennrix::web {

struct Cookie {
    std::string name;
    std::string value;
    std::string path = "/";
    std::optional<std::int64_t> max_age;  // seconds; 0 deletes the cookie
    bool http_only = true;
    bool secure = false;
    std::string same_site = "Lax";
    // The Set-Cookie header value.
    std::string header_value() const;
};

struct Response {
    int status = 200;
    Headers headers;
    std::string body;
    // When set, the body is this file's content (large or pre-compressed files), sent as is:
    // the server never compresses it again.
    std::optional<std::filesystem::path> body_file;
    // False for bodies that must go out exactly as given (downloads, pre-gzipped files).
    bool compressible = true;

    void set_cookie(const Cookie& cookie) { headers.add("Set-Cookie", cookie.header_value()); }

    static Response html(std::string body, int status = 200);
    static Response text(std::string body, int status = 200);
    static Response json(std::string body, std::string content_type = "application/json");
    static Response redirect(const std::string& location, int status = 302);
    // A plain German error page for 400, 403, 404, 405 and 500.
    static Response error(int status);
};

}  // namespace pennrix::web
