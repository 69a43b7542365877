// An HTTP response built by a stage or a handler, sent by the server wrapper.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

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

// A file opened for reading, closed when the last owner lets go. A response can send it after its
// path is gone (a download whose temporary folder was removed at once).
class OpenedFile {
  public:
    // Throws std::system_error when the file cannot be opened.
    static std::shared_ptr<const OpenedFile> open(const std::filesystem::path& path);
    explicit OpenedFile(int fd) : m_fd(fd) {}
    ~OpenedFile();
    OpenedFile(const OpenedFile&) = delete;
    OpenedFile& operator=(const OpenedFile&) = delete;
    int fd() const { return m_fd; }

  private:
    int m_fd;
};

// Writes one piece of a streamed body; false once the client has gone away, and then the producer
// stops and returns.
using BodyWriter = std::function<bool(std::string_view piece)>;

struct Response {
    int status = 200;
    Headers headers;
    std::string body;
    // When set, the body is this file's content (large or pre-compressed files), sent as is:
    // the server never compresses it again.
    std::optional<std::filesystem::path> body_file;
    // When set, the body is this already opened file, sent as is like `body_file`.
    std::shared_ptr<const OpenedFile> body_opened_file;
    // When set, the body is produced while it is sent (large downloads): the server calls it once,
    // after the handler has returned, on the thread that writes the response, and it passes the
    // body piece by piece to the writer. It owns what it reads from (its own connection). Sent as
    // is, never compressed; with `body_stream_length` set it goes out with that Content-Length,
    // else chunked.
    std::function<void(const BodyWriter& write)> body_stream;
    std::optional<std::uint64_t> body_stream_length;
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
