#include "web/http/server.h"

#include <fcntl.h>
#include <httplib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <iostream>
#include <semaphore>
#include <stdexcept>
#include <thread>

#include "core/allocator.h"
#include "core/text.h"
#include "web/files/gzip.h"
#include "web/http/connections.h"
#include "web/parsing/cookies.h"
#include "web/parsing/multipart.h"
#include "web/parsing/urlencoded.h"

namespace pennrix::web {

namespace {

// After a limit is broken the rest of the body is still read (and thrown away) up to this much,
// so that the client, still sending, gets to read our 400 instead of a reset connection.
constexpr std::uint64_t DRAIN_ALLOWANCE = std::uint64_t{64} * 1024 * 1024;
// Smaller bodies are not worth a gzip header.
constexpr std::size_t MIN_COMPRESS_BYTES = 256;
constexpr std::size_t FILE_CHUNK_BYTES = std::size_t{64} * 1024;
// More header fields than any browser or proxy sends.
constexpr std::size_t MAX_HEADER_FIELDS = 100;
// Any path, "\n" included (a decoded "%0A"), goes to our one handler.
constexpr const char* ANY_PATH = "[\\s\\S]*";

// What the pre-routing hook hides from httplib for the handler on the same thread: the client's
// Accept-Encoding (so httplib never compresses by itself, least of all with its slow Brotli or a
// second time over a gzip file) and a multipart Content-Type (so httplib hands us the raw body
// instead of running its own multipart parser).
struct HiddenHeaders {
    std::string accept_encoding;
    std::optional<std::string> content_type;
};
thread_local HiddenHeaders t_hidden;

bool expects_body(const std::string& method) {
    return method == "POST" || method == "PUT" || method == "PATCH" || method == "DELETE";
}

std::string joined_header(const httplib::Request& raw, const char* name) {
    std::string joined;
    const auto [begin, end] = raw.headers.equal_range(name);
    for (auto it = begin; it != end; ++it) {
        if (!joined.empty())
            joined += ", ";
        joined += it->second;
    }
    return joined;
}

std::string media_type(std::string_view content_type) {
    std::string type(content_type.substr(0, std::min(content_type.find(';'), content_type.size())));
    std::erase_if(type, [](char c) { return c == ' ' || c == '\t'; });
    for (char& c : type)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return type;
}

bool all_digits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Whether the request's length is told in one unambiguous way. Anything else (two lengths, a
// length beside chunking, a coding httplib does not decode, a body on a method that takes none)
// would let httplib and a proxy in front of us disagree on where the next request starts.
bool has_clear_framing(const httplib::Request& raw) {
    if (raw.headers.size() > MAX_HEADER_FIELDS)
        return false;
    const std::size_t lengths = raw.headers.count("Content-Length");
    const std::size_t codings = raw.headers.count("Transfer-Encoding");
    if (lengths > 1 || codings > 1 || (lengths == 1 && codings == 1))
        return false;
    if (lengths == 1 && !all_digits(raw.get_header_value("Content-Length")))
        return false;
    if (codings == 1 && !iequals(core::trim(raw.get_header_value("Transfer-Encoding")), "chunked"))
        return false;
    if (expects_body(raw.method))
        return true;
    // httplib reads no body for these methods: its bytes would run as the next request.
    const std::string length = raw.get_header_value("Content-Length");
    return codings == 0 && length.find_first_not_of('0') == std::string::npos;
}

void hide_headers(const httplib::Request& const_raw) {
    // httplib hands the hook a const reference to a request it owns and may change; the notes on
    // cpp-httplib 0.11 describe this rewrite as the way to keep its compression out.
    auto& raw = const_cast<httplib::Request&>(const_raw);
    t_hidden = HiddenHeaders{};
    t_hidden.accept_encoding = joined_header(raw, "Accept-Encoding");
    raw.headers.erase("Accept-Encoding");
    const std::string content_type = raw.get_header_value("Content-Type");
    if (is_multipart_content_type(content_type)) {
        t_hidden.content_type = content_type;
        raw.headers.erase("Content-Type");
        raw.headers.emplace("Content-Type", "application/octet-stream");
    }
    // We send whole bodies only; httplib would cut a 200 body to a Range without saying so.
    raw.ranges.clear();
    // Without either header httplib would read a request body until the client closes.
    const bool chunked = iequals(raw.get_header_value("Transfer-Encoding"), "chunked");
    if (expects_body(raw.method) && !chunked && !raw.has_header("Content-Length")) {
        raw.headers.emplace("Content-Length", "0");
    }
}

// The response says "Connection: close", and the connection ends once it is written (httplib
// itself would go on reading requests from it).
void close_after_response(const httplib::Request& const_raw) {
    auto& raw = const_cast<httplib::Request&>(const_raw);
    raw.headers.erase("Connection");
    raw.headers.emplace("Connection", "close");
    Connections::end_after_response();
}

Response error_for_status(int status) {
    constexpr std::array KNOWN = {400, 403, 404, 405, 500};
    const bool known = std::find(KNOWN.begin(), KNOWN.end(), status) != KNOWN.end();
    Response page = Response::error(known ? status : (status < 500 ? 400 : 500));
    page.status = status;
    return page;
}

std::string loggable_path(const Request& request) {
    return core::escape_control_characters(request.path);
}

int status_for(const ParseError& error) {
    return error.kind == ParseErrorKind::SpoolFailed ? 500 : 400;
}

// Counts the body's bytes as they arrive and turns a broken limit into a drain.
class BodySink {
  public:
    explicit BodySink(std::uint64_t max_body_bytes) : m_max_body_bytes(max_body_bytes) {}

    // consume gets the bytes while the body is good and returns a status to stop taking them.
    template <class Consume>
    bool take(std::string_view bytes, Consume&& consume) {
        m_total += bytes.size();
        if (!m_failure && m_total > m_max_body_bytes)
            m_failure = 400;
        if (!m_failure)
            m_failure = consume(bytes);
        if (!m_failure)
            return true;
        m_drained += bytes.size();
        return m_drained <= DRAIN_ALLOWANCE;
    }
    std::optional<int> failure() const { return m_failure; }
    void refuse(int status) { m_failure = status; }

  private:
    std::uint64_t m_max_body_bytes;
    std::uint64_t m_total = 0;
    std::uint64_t m_drained = 0;
    std::optional<int> m_failure;
};

// Where a body's bytes go: the multipart parser, or memory for urlencoded and other bodies.
class BodyTarget {
  public:
    BodyTarget(const std::string& content_type, const ParseLimits& limits)
        : m_type(media_type(content_type)),
          m_multipart(is_multipart_content_type(content_type)),
          m_limits(limits) {
        if (!m_multipart)
            return;
        if (auto boundary = parse_content_type_boundary(content_type)) {
            m_parser.emplace(*boundary, limits);
        }
    }

    // A status to refuse the body with, or nothing while it is fine.
    std::optional<int> feed(std::string_view bytes) {
        if (is_multipart()) {
            if (m_parser && m_parser->feed(bytes))
                return std::nullopt;
            return 400;
        }
        if (m_memory.size() + bytes.size() > m_limits.max_memory_bytes)
            return 400;
        m_memory.append(bytes);
        return std::nullopt;
    }

    // The status for a body that was refused: the parser knows when the fault was ours.
    int failure_status(int fallback) {
        if (!m_parser)
            return fallback;
        auto result = m_parser->finish();
        return result ? fallback : status_for(result.error());
    }

    // 0 once the complete body is in the request, else the status to answer with.
    int finish(Request& request) {
        request.is_multipart = is_multipart();
        if (is_multipart()) {
            if (!m_parser)
                return 400;
            auto result = m_parser->finish();
            if (!result)
                return status_for(result.error());
            request.form = std::move(result.value().fields);
            request.files = std::move(result.value().files);
            return 0;
        }
        if (m_type != "application/x-www-form-urlencoded") {
            request.body = std::move(m_memory);
            return 0;
        }
        auto form = parse_urlencoded(m_memory, m_limits);
        if (!form)
            return status_for(form.error());
        request.form = std::move(form.value());
        return 0;
    }

  private:
    bool is_multipart() const { return m_multipart; }

    std::string m_type;
    bool m_multipart;
    const ParseLimits& m_limits;
    std::optional<MultipartParser> m_parser;
    std::string m_memory;
};

// httplib's pool of connection threads, with every connection under the deadline watch.
class WatchedPool : public httplib::TaskQueue {
  public:
    WatchedPool(std::size_t threads, Connections& connections)
        : m_pool(threads), m_connections(connections) {}
    void enqueue(std::function<void()> job) override {
        m_pool.enqueue(m_connections.watch(std::move(job)));
    }
    void shutdown() override { m_pool.shutdown(); }

  private:
    httplib::ThreadPool m_pool;
    Connections& m_connections;
};

// Runs a streamed body's producer with a writer that refuses every piece after the first one that
// could not be sent, so that the producer stops. False when the body did not go out whole (the
// client went away, or the producer failed, which is logged: the status line is already sent, so
// all that is left is to end the connection).
bool run_body_stream(const std::function<void(const BodyWriter&)>& produce,
                     const BodyWriter& send_piece) {
    bool sending = true;
    const BodyWriter write = [&](std::string_view piece) {
        sending = sending && (piece.empty() || send_piece(piece));
        return sending;
    };
    try {
        produce(write);
        return sending;
    } catch (const std::exception& error) {
        std::cerr << "Unbehandelter Fehler beim Senden einer Antwort: " << error.what() << "\n";
    } catch (...) {
        std::cerr << "Unbehandelter Fehler beim Senden einer Antwort\n";
    }
    return false;
}

// Hands a streamed body to httplib: with its Content-Length when the response names one (never a
// byte past it), else chunked. httplib calls the provider after the headers are written, on the
// connection's thread; a provider that returns false ends the connection.
void set_streamed_body(Response& response, const std::string& content_type,
                       httplib::Response& out) {
    std::function<void(const BodyWriter&)> produce = std::move(response.body_stream);
    const std::string type = content_type.empty() ? "application/octet-stream" : content_type;
    if (!response.body_stream_length) {
        out.set_chunked_content_provider(type, [produce](std::size_t, httplib::DataSink& sink) {
            if (!run_body_stream(produce, [&sink](std::string_view piece) {
                    return sink.write(piece.data(), piece.size());
                }))
                return false;
            sink.done();
            return true;
        });
        return;
    }
    const std::uint64_t length = *response.body_stream_length;
    // httplib sends a provider of no bytes without any length and then drops the connection.
    if (length == 0) {
        out.body.clear();
        out.set_header("Content-Type", type);
        return;
    }
    out.set_content_provider(static_cast<std::size_t>(length), type,
                             [produce, length](std::size_t, std::size_t, httplib::DataSink& sink) {
                                 std::uint64_t written = 0;
                                 const bool whole =
                                     run_body_stream(produce, [&](std::string_view piece) {
                                         if (piece.size() > length - written)
                                             return false;
                                         written += piece.size();
                                         return sink.write(piece.data(), piece.size());
                                     });
                                 return whole && written == length;
                             });
}

}  // namespace

struct HttpServer::Impl {
    Impl(Service service, ServerLimits limits)
        : handler(std::move(service.handler)),
          refusal(std::move(service.refusal)),
          limits(std::move(limits)),
          gate(std::max(1, this->limits.workers)),
          connections(this->limits.request_deadline) {}

    void configure();
    httplib::Server::HandlerResponse prepare(const httplib::Request& raw, httplib::Response& out);
    void serve(const httplib::Request& raw, httplib::Response& out,
               const httplib::ContentReader* reader);
    Request convert_request(const httplib::Request& raw, const HiddenHeaders& hidden) const;
    // 0 when the body was read into the request, else the status to answer with.
    int read_body(const httplib::Request& raw, const httplib::ContentReader& reader,
                  const std::string& content_type, Request& request) const;
    Response run_handler(Request& request);
    Response refuse(Request& request, int status) const;
    void send(Response& response, const std::string& accept_encoding, httplib::Response& out) const;

    Handler handler;
    RefusalHandler refusal;
    ServerLimits limits;
    std::counting_semaphore<> gate;
    Connections connections;  // outlives the server, whose threads use it
    httplib::Server server;
    int port = 0;
    std::atomic<bool> stop_requested = false;
    std::atomic<bool> listening = false;
    std::atomic<bool> finished = false;
    std::thread background;
};

void HttpServer::Impl::configure() {
    const int connection_threads = std::max(limits.connection_threads, limits.workers + 1);
    server.new_task_queue = [this, connection_threads] {
        return new WatchedPool(static_cast<std::size_t>(connection_threads), connections);
    };
    server.set_address_family(AF_INET);
    // Not httplib's default SO_REUSEPORT: that would let a second instance share the port.
    server.set_socket_options([](socket_t sock) {
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    server.set_tcp_nodelay(true);
    server.set_keep_alive_timeout(limits.keep_alive_timeout.count());
    server.set_keep_alive_max_count(100);
    server.set_read_timeout(limits.read_timeout.count());
    server.set_write_timeout(limits.read_timeout.count());
    server.set_payload_max_length(limits.max_body_bytes);
    server.set_pre_routing_handler(
        [this](const httplib::Request& raw, httplib::Response& out) { return prepare(raw, out); });
    // Called once a response is written.
    server.set_logger([](const httplib::Request&, const httplib::Response&) {
        core::note_heap_work();
        Connections::response_written();
    });
    const auto plain = [this](const httplib::Request& raw, httplib::Response& out) {
        serve(raw, out, nullptr);
    };
    const auto with_body = [this](const httplib::Request& raw, httplib::Response& out,
                                  const httplib::ContentReader& reader) {
        serve(raw, out, &reader);
    };
    server.Get(ANY_PATH, plain);
    server.Options(ANY_PATH, plain);
    server.Post(ANY_PATH, with_body);
    server.Put(ANY_PATH, with_body);
    server.Patch(ANY_PATH, with_body);
    server.Delete(ANY_PATH, with_body);
    // Answers that httplib makes by itself (a broken request line, an unknown method) get our
    // plain page; our own answers already have a body and stay as they are.
    server.set_error_handler([](const httplib::Request&, httplib::Response& out) {
        if (!out.body.empty() || out.content_provider_)
            return;
        out.set_content(error_for_status(out.status).body, "text/html; charset=utf-8");
    });
    server.set_exception_handler(
        [](const httplib::Request&, httplib::Response& out, const std::exception_ptr&) {
            out.status = 500;
            out.set_content(error_for_status(500).body, "text/html; charset=utf-8");
        });
}

httplib::Server::HandlerResponse HttpServer::Impl::prepare(const httplib::Request& raw,
                                                           httplib::Response& out) {
    if (has_clear_framing(raw)) {
        hide_headers(raw);
        return httplib::Server::HandlerResponse::Unhandled;
    }
    // The body's end is unknown, so nothing after this request on the connection is trusted.
    close_after_response(raw);
    Request request = convert_request(raw, HiddenHeaders{});
    Response response = refuse(request, 400);
    send(response, "", out);
    return httplib::Server::HandlerResponse::Handled;
}

void HttpServer::Impl::serve(const httplib::Request& raw, httplib::Response& out,
                             const httplib::ContentReader* reader) {
    const HiddenHeaders hidden = std::exchange(t_hidden, HiddenHeaders{});
    Request request = convert_request(raw, hidden);
    auto query = parse_urlencoded(request.query_string, limits.parse);
    int status = query ? 0 : 400;
    if (query)
        request.query = std::move(query.value());
    if (status == 0 && reader) {
        const std::string content_type =
            hidden.content_type.value_or(raw.get_header_value("Content-Type"));
        status = read_body(raw, *reader, content_type, request);
    }
    // Nothing after a refused request runs on its connection: what the client sends next may
    // still be part of the body we gave up on.
    if (status != 0)
        close_after_response(raw);
    Response response = status == 0 ? run_handler(request) : refuse(request, status);
    send(response, hidden.accept_encoding, out);
}

Request HttpServer::Impl::convert_request(const httplib::Request& raw,
                                          const HiddenHeaders& hidden) const {
    Request request;
    request.method = raw.method;
    request.path = raw.path;
    const std::size_t question = raw.target.find('?');
    if (question != std::string::npos)
        request.query_string = raw.target.substr(question + 1);
    for (const auto& [name, value] : raw.headers) {
        // httplib adds the peer's address as pseudo headers; the address has its own member.
        if (iequals(name, "REMOTE_ADDR") || iequals(name, "REMOTE_PORT") ||
            iequals(name, "LOCAL_ADDR") || iequals(name, "LOCAL_PORT")) {
            continue;
        }
        if (hidden.content_type && iequals(name, "Content-Type"))
            continue;
        request.headers.add(name, value);
    }
    if (!hidden.accept_encoding.empty()) {
        request.headers.add("Accept-Encoding", hidden.accept_encoding);
    }
    if (hidden.content_type)
        request.headers.add("Content-Type", *hidden.content_type);
    std::string cookie_header;
    for (const auto& cookie : request.headers.get_all("Cookie")) {
        cookie_header += (cookie_header.empty() ? "" : "; ") + cookie;
    }
    request.cookies = parse_cookie_header(cookie_header);
    request.remote_address = raw.remote_addr;
    return request;
}

int HttpServer::Impl::read_body(const httplib::Request& raw, const httplib::ContentReader& reader,
                                const std::string& content_type, Request& request) const {
    // A length over a limit refuses the request from its headers: the body never reaches the
    // parser, and one too large to drain is not read at all.
    BodySink sink(limits.max_body_bytes);
    if (raw.has_header("Content-Length")) {
        const auto length = raw.get_header_value<std::uint64_t>("Content-Length");
        const bool in_memory = media_type(content_type) != "multipart/form-data";
        if (length > limits.max_body_bytes ||
            (in_memory && length > limits.parse.max_memory_bytes)) {
            if (length > DRAIN_ALLOWANCE)
                return 400;
            sink.refuse(400);
        }
    }
    BodyTarget target(content_type, limits.parse);
    const bool complete = reader([&](const char* data, std::size_t size) {
        return sink.take({data, size}, [&](std::string_view bytes) { return target.feed(bytes); });
    });
    if (!complete || sink.failure())
        return target.failure_status(sink.failure().value_or(400));
    return target.finish(request);
}

Response HttpServer::Impl::run_handler(Request& request) {
    // Our own work has no deadline; writing the response gets a fresh one.
    Connections::pause_deadline();
    gate.acquire();
    struct Release {
        std::counting_semaphore<>& gate;
        ~Release() {
            gate.release();
            Connections::restart_deadline();
        }
    } release{gate};
    try {
        return handler(request);
    } catch (const std::exception& error) {
        std::cerr << "Unbehandelter Fehler in " << request.method << " " << loggable_path(request)
                  << ": " << error.what() << "\n";
    } catch (...) {
        std::cerr << "Unbehandelter Fehler in " << request.method << " " << loggable_path(request)
                  << "\n";
    }
    return error_for_status(500);
}

Response HttpServer::Impl::refuse(Request& request, int status) const {
    return refusal ? refusal(request, status) : error_for_status(status);
}

void HttpServer::Impl::send(Response& response, const std::string& accept_encoding,
                            httplib::Response& out) const {
    out.status = response.status;
    if (response.status < 200 || response.status == 204 || response.status == 304) {
        response.body.clear();
        response.body_file.reset();
        response.body_opened_file.reset();
        response.body_stream = nullptr;
    }
    const bool has_file = response.body_file || response.body_opened_file;
    const std::string content_type = response.headers.get("Content-Type").value_or("");
    const bool worth_compressing = !has_file && !response.body_stream && response.compressible &&
                                   !response.headers.contains("Content-Encoding") &&
                                   response.body.size() >= MIN_COMPRESS_BYTES &&
                                   is_compressible_content_type(content_type);
    if (worth_compressing) {
        response.headers.add("Vary", "Accept-Encoding");
        if (accepts_gzip(accept_encoding)) {
            response.body = gzip_compress(response.body);
            response.headers.set("Content-Encoding", "gzip");
        }
    }
    for (const auto& [name, value] : response.headers.fields()) {
        // httplib writes these itself, from the body it is given.
        if (iequals(name, "Content-Type") || iequals(name, "Content-Length") ||
            iequals(name, "Transfer-Encoding") || iequals(name, "Connection") ||
            iequals(name, "Keep-Alive")) {
            continue;
        }
        out.set_header(name, value);
    }
    if (response.body_stream) {
        set_streamed_body(response, content_type, out);
        return;
    }
    if (!has_file) {
        out.body = std::move(response.body);
        if (!content_type.empty())
            out.set_header("Content-Type", content_type);
        return;
    }
    std::shared_ptr<const OpenedFile> file = response.body_opened_file;
    if (!file) {
        const int fd = ::open(response.body_file->c_str(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0)
            file = std::make_shared<const OpenedFile>(fd);
    }
    struct stat info {};
    if (!file || ::fstat(file->fd(), &info) != 0) {
        Response missing = error_for_status(404);
        send(missing, accept_encoding, out);
        return;
    }
    // httplib sends a provider of no bytes without any length and then drops the connection.
    if (info.st_size == 0) {
        out.body.clear();
        out.set_header("Content-Type",
                       content_type.empty() ? "application/octet-stream" : content_type);
        return;
    }
    out.set_content_provider(
        static_cast<std::size_t>(info.st_size),
        content_type.empty() ? "application/octet-stream" : content_type,
        [file](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
            std::array<char, FILE_CHUNK_BYTES> buffer;
            const ssize_t count =
                ::pread(file->fd(), buffer.data(), std::min(length, buffer.size()),
                        static_cast<off_t>(offset));
            // A file that shrank while it was sent ends the connection rather than the length.
            if (count <= 0)
                return false;
            return sink.write(buffer.data(), static_cast<std::size_t>(count));
        });
}

HttpServer::HttpServer(Handler handler, ServerLimits limits)
    : HttpServer(Service{std::move(handler), {}}, std::move(limits)) {}

HttpServer::HttpServer(Service service, ServerLimits limits)
    : m_impl(std::make_unique<Impl>(std::move(service), std::move(limits))) {
    m_impl->configure();
}

HttpServer::~HttpServer() {
    stop();
    if (m_impl->background.joinable())
        m_impl->background.join();
}

int HttpServer::bind(int port) {
    const int bound = port == 0 ? m_impl->server.bind_to_any_port("127.0.0.1")
                                : (m_impl->server.bind_to_port("127.0.0.1", port) ? port : -1);
    if (bound <= 0) {
        throw std::runtime_error("Port " + std::to_string(port) +
                                 " auf 127.0.0.1 kann nicht belegt werden.");
    }
    m_impl->port = bound;
    m_impl->connections.set_port(bound);
    return bound;
}

void HttpServer::listen() {
    m_impl->listening = true;
    if (!m_impl->stop_requested)
        m_impl->server.listen_after_bind();
    m_impl->listening = false;
    m_impl->finished = true;
}

void HttpServer::stop() {
    m_impl->stop_requested = true;
    // listen() may be between its check and httplib's start: wait until httplib runs or gave up.
    while (m_impl->listening && !m_impl->server.is_running()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    m_impl->server.stop();
}

int HttpServer::start_in_background(int port) {
    const int bound = bind(port);
    m_impl->background = std::thread([this] { listen(); });
    while (!m_impl->server.is_running() && !m_impl->stop_requested && !m_impl->finished) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return bound;
}

int HttpServer::port() const {
    return m_impl->port;
}

}  // namespace pennrix::web
