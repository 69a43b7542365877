// A small HTTP/1.1 client on raw sockets for tests against a real server on 127.0.0.1: sends the
// request exactly as written (paths are not normalised, bodies may go chunked) and returns the
// reply as it came (headers in order with repeats, body not decompressed).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pennrix::test {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct HttpCall {
    HttpCall() = default;
    HttpCall(std::string method, std::string path, HeaderList headers = {}, std::string body = {},
             std::size_t chunk_size = 0)
        : method(std::move(method)),
          path(std::move(path)),
          headers(std::move(headers)),
          body(std::move(body)),
          chunk_size(chunk_size) {}

    std::string method = "GET";
    std::string path = "/";  // the request target, sent as is
    HeaderList headers;      // "Host" and the body's length header are added unless given
    std::string body;
    // 0: the body goes with Content-Length; otherwise chunked, in pieces of this size.
    std::size_t chunk_size = 0;
};

struct HttpReply {
    int status = 0;
    HeaderList headers;
    std::string body;

    std::optional<std::string> header(std::string_view name) const;  // first of the name
    std::vector<std::string> header_values(std::string_view name) const;
};

// One connection to 127.0.0.1; several calls on it use keep-alive. Throws std::runtime_error
// when it cannot connect or the reply is cut off or malformed.
class HttpConnection {
  public:
    explicit HttpConnection(int port);
    ~HttpConnection();
    HttpConnection(const HttpConnection&) = delete;
    HttpConnection& operator=(const HttpConnection&) = delete;

    HttpReply send(const HttpCall& call);
    // Raw bytes out, and the next reply in (for requests a well-behaved client would not send).
    void write_raw(std::string_view bytes);
    HttpReply read_reply(bool head_request = false);
    // True when the server has closed its side (waits up to the given milliseconds).
    bool closed_by_server(int wait_ms);

  private:
    std::string read_until(std::string_view marker);
    std::string read_exactly(std::size_t count);
    bool fill();

    int m_port;
    int m_fd = -1;
    std::string m_pending;
};

// One call on a fresh connection.
HttpReply http_request(int port, const HttpCall& call);
HttpReply http_get(int port, std::string path, HeaderList headers = {});
HttpReply http_post_form(int port, std::string path, const HeaderList& fields,
                         HeaderList headers = {});

// "a=1&b=x+y" with every byte but unreserved ones percent-encoded.
std::string url_encode_form(const HeaderList& fields);

// A multipart/form-data body as browsers send it.
class MultipartBuilder {
  public:
    explicit MultipartBuilder(std::string boundary = "----PennrixTestBoundary7MA4YWxkTrZu0gW");
    MultipartBuilder& field(const std::string& name, const std::string& value);
    MultipartBuilder& file(const std::string& name, const std::string& file_name,
                           const std::string& content_type, const std::string& content);
    std::string content_type() const;  // with the boundary
    std::string body() const;          // with the closing boundary

  private:
    std::string m_boundary;
    std::string m_parts;
};

// The inflated gzip stream; throws std::runtime_error when it is not one.
std::string gunzip(std::string_view data);

}  // namespace pennrix::test
