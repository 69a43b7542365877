/*
 * Turns a call into HTTP/1.1 bytes, sends them over a blocking IPv4 loopback socket and parses
 * what comes back. Reading pulls bytes through fill() into m_pending, from which read_until() and
 * read_exactly() cut the pieces that read_reply() needs. Bytes beyond the current reply stay in
 * m_pending for the next one, so replies have to be read in the order of their requests. The free
 * functions make a single call on its own connection, build form bodies or inflate gzip data.
 */
#include "test_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <stdexcept>

namespace pennrix::test {

namespace {

// The size check comes first because std::equal reads as many characters from b as a has. tolower
// is undefined for negative values, hence the casts.
bool same_name(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

bool has_header(const HeaderList& headers, std::string_view name) {
    return std::any_of(headers.begin(), headers.end(),
                       [&](const auto& header) { return same_name(header.first, name); });
}

std::string trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return std::string(text);
}

// Adds missing headers to a copy, so the caller's call stays unchanged. With chunk_size 4, the
// body "abcdefghij" goes out as chunks of 4, 4 and 2 bytes, followed by the zero chunk that ends
// it.
std::string serialize(const HttpCall& call, int port) {
    std::string text = call.method + " " + call.path + " HTTP/1.1\r\n";
    HeaderList headers = call.headers;
    if (!has_header(headers, "Host"))
        headers.emplace_back("Host", "127.0.0.1:" + std::to_string(port));
    const bool chunked = call.chunk_size > 0;
    if (chunked) {
        headers.emplace_back("Transfer-Encoding", "chunked");
    } else if (!call.body.empty() && !has_header(headers, "Content-Length")) {
        // A Content-Length from the caller goes out as given, even if it disagrees with the body.
        // An empty body gets no length header.
        headers.emplace_back("Content-Length", std::to_string(call.body.size()));
    }
    for (const auto& [name, value] : headers)
        text += name + ": " + value + "\r\n";
    text += "\r\n";
    if (!chunked)
        return text + call.body;
    // substr shortens the last piece to what is left. An empty body skips the loop and consists of
    // the zero chunk alone.
    for (std::size_t offset = 0; offset < call.body.size(); offset += call.chunk_size) {
        const std::string piece = call.body.substr(offset, call.chunk_size);
        char size[32];
        std::snprintf(size, sizeof size, "%zx\r\n", piece.size());
        text += size + piece + "\r\n";
    }
    return text + "0\r\n\r\n";
}

}  // namespace

std::optional<std::string> HttpReply::header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
        if (same_name(key, name))
            return value;
    }
    return std::nullopt;
}

std::vector<std::string> HttpReply::header_values(std::string_view name) const {
    std::vector<std::string> values;
    for (const auto& [key, value] : headers) {
        if (same_name(key, name))
            values.push_back(value);
    }
    return values;
}

HttpConnection::HttpConnection(int port) : m_port(port) {
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_fd < 0)
        throw std::runtime_error("socket failed");
    // Limits each blocking send and receive to 30 seconds; a receive that times out makes fill()
    // return false, just like a closed connection.
    timeval timeout{30, 0};
    ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    ::setsockopt(m_fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The destructor does not run when the constructor throws, so the socket is closed here.
    if (::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(m_fd);
        throw std::runtime_error("connect to 127.0.0.1:" + std::to_string(port) + " failed");
    }
}

HttpConnection::~HttpConnection() {
    if (m_fd >= 0)
        ::close(m_fd);
}

// send may accept only part of the bytes, so the loop goes on with the rest. MSG_NOSIGNAL turns a
// write to a closed connection into an error instead of a SIGPIPE that would end the test process.
void HttpConnection::write_raw(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t sent = ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        // The server may answer early and close; the reply is still there to read.
        if (sent <= 0)
            return;
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
}

// A HEAD reply may announce a Content-Length without sending a body, so read_reply() must be told;
// otherwise it would wait for bytes that do not come.
HttpReply HttpConnection::send(const HttpCall& call) {
    write_raw(serialize(call, m_port));
    return read_reply(call.method == "HEAD");
}

// Blocks until at least one byte arrives. Close, error and timeout all give false: inside a head
// or a counted body the callers throw, while a body without a length simply ends there.
bool HttpConnection::fill() {
    char buffer[65536];
    while (true) {
        const ssize_t count = ::recv(m_fd, buffer, sizeof buffer, 0);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return false;
        m_pending.append(buffer, static_cast<std::size_t>(count));
        return true;
    }
}

// Returns the text before the marker and drops the marker itself. Each search covers all of
// m_pending, so a marker split between two receives is still found.
std::string HttpConnection::read_until(std::string_view marker) {
    std::size_t found;
    while ((found = m_pending.find(marker)) == std::string::npos) {
        if (!fill())
            throw std::runtime_error("connection ended inside a reply");
    }
    std::string text = m_pending.substr(0, found);
    m_pending.erase(0, found + marker.size());
    return text;
}

std::string HttpConnection::read_exactly(std::size_t count) {
    while (m_pending.size() < count) {
        if (!fill())
            throw std::runtime_error("connection ended inside a body");
    }
    std::string text = m_pending.substr(0, count);
    m_pending.erase(0, count);
    return text;
}

// The end of the body is chosen in this order: no body for HEAD, 204 and 304, then chunks, then
// Content-Length, then the end of the connection.
HttpReply HttpConnection::read_reply(bool head_request) {
    HttpReply reply;
    do {
        // Interim 100 replies are dropped, and the fresh object keeps their headers out of the
        // final reply.
        reply = HttpReply{};
        const std::string head = read_until("\r\n\r\n");
        // Without headers find gives npos, which min turns into the head's size, so the header
        // loop is skipped.
        std::size_t line_end = std::min(head.find("\r\n"), head.size());
        const std::string status_line = head.substr(0, line_end);
        // "HTTP/1.1 200" has 12 characters, the least that leaves three for the status at position
        // 9.
        if (status_line.rfind("HTTP/1.", 0) != 0 || status_line.size() < 12) {
            throw std::runtime_error("bad status line: " + status_line);
        }
        reply.status = std::stoi(status_line.substr(9, 3));
        while (line_end < head.size()) {
            const std::size_t start = line_end + 2;
            line_end = std::min(head.find("\r\n", start), head.size());
            const std::string line = head.substr(start, line_end - start);
            const std::size_t colon = line.find(':');
            if (colon == std::string::npos)
                throw std::runtime_error("bad header: " + line);
            reply.headers.emplace_back(trim(line.substr(0, colon)), trim(line.substr(colon + 1)));
        }
    } while (reply.status == 100);
    if (head_request || reply.status == 204 || reply.status == 304)
        return reply;
    if (same_name(reply.header("Transfer-Encoding").value_or(""), "chunked")) {
        while (true) {
            // stoul stops at the first character that is not a hex digit, so "1a;x=y" gives 26.
            const std::size_t size = std::stoul(read_until("\r\n"), nullptr, 16);
            if (size == 0)
                break;
            reply.body += read_exactly(size);
            read_until("\r\n");
        }
        // The empty line after the zero chunk has to go too, or it would stand before the next
        // reply's status line.
        read_until("\r\n");
    } else if (auto length = reply.header("Content-Length")) {
        reply.body = read_exactly(std::stoul(*length));
    } else {
        while (fill()) {
        }
        reply.body = std::move(m_pending);
        // A moved-from string has an unspecified value; clear() makes it empty for certain.
        m_pending.clear();
    }
    return reply;
}

bool HttpConnection::closed_by_server(int wait_ms) {
    pollfd waiting{m_fd, POLLIN, 0};
    if (::poll(&waiting, 1, wait_ms) != 1)
        return false;
    // MSG_PEEK leaves the byte for a later read. Zero means a close and a negative count an error
    // such as a reset; unread data gives false even if a close follows it.
    char byte;
    return ::recv(m_fd, &byte, 1, MSG_PEEK) <= 0;
}

HttpReply http_request(int port, const HttpCall& call) {
    HttpConnection connection(port);
    return connection.send(call);
}

HttpReply http_get(int port, std::string path, HeaderList headers) {
    return http_request(port, HttpCall{"GET", std::move(path), std::move(headers), "", 0});
}

HttpReply http_post_form(int port, std::string path, const HeaderList& fields, HeaderList headers) {
    headers.emplace_back("Content-Type", "application/x-www-form-urlencoded");
    return http_request(
        port, HttpCall{"POST", std::move(path), std::move(headers), url_encode_form(fields), 0});
}

// The pair {"q", "a b&c"} becomes "q=a+b%26c".
std::string url_encode_form(const HeaderList& fields) {
    const auto encode = [](std::string_view text) {
        std::string encoded;
        for (const char c : text) {
            // As a plain char, the byte 0xC3 could reach snprintf as a negative int and print as
            // FFFFFFC3.
            const auto byte = static_cast<unsigned char>(c);
            if (std::isalnum(byte) || c == '-' || c == '_' || c == '.' || c == '~') {
                encoded += c;
            } else if (c == ' ') {
                encoded += '+';
            } else {
                char escape[4];
                std::snprintf(escape, sizeof escape, "%%%02X", byte);
                encoded += escape;
            }
        }
        return encoded;
    };
    std::string body;
    for (const auto& [name, value] : fields) {
        if (!body.empty())
            body += '&';
        body += encode(name) + "=" + encode(value);
    }
    return body;
}

MultipartBuilder::MultipartBuilder(std::string boundary) : m_boundary(std::move(boundary)) {}

// The value goes in as is, so it must not contain the boundary. Parts keep the order of the calls.
MultipartBuilder& MultipartBuilder::field(const std::string& name, const std::string& value) {
    m_parts += "--" + m_boundary + "\r\nContent-Disposition: form-data; name=\"" + name +
               "\"\r\n\r\n" + value + "\r\n";
    return *this;
}

MultipartBuilder& MultipartBuilder::file(const std::string& name, const std::string& file_name,
                                         const std::string& content_type,
                                         const std::string& content) {
    m_parts += "--" + m_boundary + "\r\nContent-Disposition: form-data; name=\"" + name +
               "\"; filename=\"" + file_name + "\"\r\nContent-Type: " + content_type + "\r\n\r\n" +
               content + "\r\n";
    return *this;
}

std::string MultipartBuilder::content_type() const {
    return "multipart/form-data; boundary=" + m_boundary;
}

// The closing boundary is not stored in m_parts, so further parts can still be added afterwards.
std::string MultipartBuilder::body() const {
    return m_parts + "--" + m_boundary + "--\r\n";
}

std::string gunzip(std::string_view data) {
    z_stream stream{};
    // 15 is zlib's largest window; adding 16 makes it accept the gzip wrapper alone, not zlib or
    // raw deflate data.
    if (inflateInit2(&stream, 15 + 16) != Z_OK)
        throw std::runtime_error("inflateInit2 failed");
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    std::string output;
    int result = Z_OK;
    // Each turn offers an empty 64 KiB buffer. Cut-off or empty input ends the loop too, because
    // inflate gives Z_BUF_ERROR once it can make no progress.
    while (result == Z_OK) {
        char buffer[65536];
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        result = inflate(&stream, Z_NO_FLUSH);
        output.append(buffer, sizeof buffer - stream.avail_out);
    }
    inflateEnd(&stream);
    if (result != Z_STREAM_END)
        throw std::runtime_error("not a complete gzip stream");
    return output;
}

}  // namespace pennrix::test
