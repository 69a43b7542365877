// The HTTP server: loopback only, a fixed number of request workers, bodies read and limited here.
// Connections are served by a small number of I/O threads that wait on no client; pipelined
// requests are answered in turn.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

#include "web/parsing/parse_result.h"
#include "web/request.h"
#include "web/response.h"

namespace pennrix::web {

struct ServerLimits {
    // Handlers that run at once. Connections are read and written asynchronously, so an idle
    // keep-alive connection or a slow client never holds one of these; handlers run on the I/O
    // threads, of which there are more, so that other connections go on while all workers work.
    int workers = 4;
    // Each connection stays on one I/O thread, which also runs its handlers; while a handler runs,
    // the other connections on that thread wait. With this many, each of a browser's connections
    // has a thread of its own.
    int io_threads = 16;
    // Producers of streamed bodies that run at once (each while its body is sent).
    int stream_threads = 4;
    // Open connections; further clients wait in the listen queue until one ends.
    int max_connections = 1024;
    // How long an idle keep-alive connection is kept open.
    std::chrono::seconds keep_alive_timeout{1};
    // Waiting for a slow client's next bytes.
    std::chrono::seconds read_timeout{30};
    // Everything of one request but its handler: receiving it whole, and writing the response.
    // A connection that takes longer is cut off. A streamed body has no overall deadline, only
    // the read timeout for each of its pieces.
    std::chrono::milliseconds request_deadline{std::chrono::minutes(2)};
    // Whole request body, uploaded files included.
    std::uint64_t max_body_bytes = std::uint64_t{2} * 1024 * 1024 * 1024;
    // Fields, files and bytes outside files (see ParseLimits).
    ParseLimits parse;
};

class HttpServer {
  public:
    using Handler = std::function<Response(Request&)>;
    // The answer to a request the server refuses itself, before any handler runs: a malformed
    // or oversized body (400) or an upload that cannot be spooled (500).
    using RefusalHandler = std::function<Response(Request&, int status)>;
    // What the server runs; without a refusal handler refusals get the plain error page.
    struct Service {
        Handler handler;
        RefusalHandler refusal;
    };

    explicit HttpServer(Handler handler, ServerLimits limits = {});
    explicit HttpServer(Service service, ServerLimits limits = {});
    ~HttpServer();  // stops and waits for the background thread, if any
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Binds 127.0.0.1 (never another interface) on the port, 0 for a free one; returns the port.
    // Throws std::runtime_error when the port cannot be bound (also when another program has it).
    int bind(int port);
    // Serves until stop(); needs bind() first.
    void listen();
    // From any thread: stops accepting (the port is free when it returns) and ends idle and
    // reading connections; listen() returns once the requests in progress are answered, and
    // cuts off what is still being sent after a second.
    void stop();
    // bind() then listen() on a thread of its own; returns the port once requests are accepted.
    int start_in_background(int port = 0);
    int port() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// Whether something accepts TCP connections on 127.0.0.1 at the port (0.5 s time-out).
bool port_in_use(int port);
// Tries to connect until it works or the deadline passes: 0.5 s per try, 0.2 s pause after a
// failed one. True once a connection succeeded.
bool wait_until_reachable(int port, std::chrono::milliseconds deadline);

}  // namespace pennrix::web
