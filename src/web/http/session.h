// One client connection: reads its requests in turn (pipelined ones wait in the buffer), hands
// each to a request worker, writes the answers in the same order and keeps the connection alive
// or ends it. Everything of a connection runs on the one thread of its I/O context, its handler
// too; streamed bodies are produced on threads of their own.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/buffer_body.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/serializer.hpp>

#include "web/http/outgoing.h"
#include "web/http/request_body.h"
#include "web/http/request_slots.h"
#include "web/http/server.h"

namespace pennrix::web {

class Session;

// What every connection of one server shares.
struct Engine {
    Engine(HttpServer::Service service, ServerLimits server_limits);

    HttpServer::Handler handler;
    HttpServer::RefusalHandler refusal;
    const ServerLimits limits;
    RequestSlots workers;              // the request workers: one handler each at a time
    boost::asio::thread_pool streams;  // producers of streamed bodies, while they are sent
    std::atomic<bool> stopping = false;

    // The live connections, for a shutdown to reach them.
    std::mutex mutex;
    std::set<Session*> sessions;
    // Called after a connection has ended, with the number of its I/O context, from whichever
    // thread let go of it last.
    std::function<void(std::size_t context)> session_ended;
};

class Session : public std::enable_shared_from_this<Session> {
  public:
    // `context` numbers the I/O context the socket belongs to, for `Engine::session_ended`.
    Session(boost::asio::ip::tcp::socket socket, Engine& engine, std::size_t context);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    void start();
    // From any thread: a connection that waits for or reads a request ends now; one whose
    // request is being answered ends after the answer (or at once with `force`).
    void shut_down(bool force);

  private:
    using Clock = std::chrono::steady_clock;
    using Parser = boost::beast::http::request_parser<boost::beast::http::buffer_body>;
    using OutMessage = boost::beast::http::response<boost::beast::http::buffer_body>;
    using Serializer = boost::beast::http::response_serializer<boost::beast::http::buffer_body>;
    using WriteDone = std::function<void(const boost::beast::error_code&)>;
    enum class Phase { Waiting, Reading, Answering };

    void await_request();
    void read_head();
    void on_head(const boost::beast::error_code& error);
    void start_body();
    void read_body();
    void on_body(boost::beast::error_code error);
    void finish_body();
    void dispatch();
    Response run_handler();
    void refuse(int status);
    void respond(Response response);
    void send_file_piece();
    void send_stream();
    void finish_stream(bool complete);
    void write_body(const char* data, std::size_t size, bool more, WriteDone done);
    void on_answered(const boost::beast::error_code& error);
    void linger();
    void close();
    // The deadline for the next read or write: the phase's end, or the read timeout.
    void expire();
    // A connection still reading or writing at `deadline` is closed. One timer watches the latest
    // deadline; it is set again only when a deadline comes earlier than the one it waits for, so
    // the reads and writes of a request cost it nothing.
    void watch(Clock::time_point deadline);
    // No deadline while no read or write waits: a handler or a producer is at work.
    void unwatch() { m_deadline = Clock::time_point::max(); }
    void on_watchdog(const boost::beast::error_code& error);

    Engine& m_engine;
    const std::size_t m_context;
    boost::asio::ip::tcp::socket m_socket;
    boost::asio::steady_timer m_watchdog;
    Clock::time_point m_deadline = Clock::time_point::max();
    Clock::time_point m_watched = Clock::time_point::max();  // what the timer waits for
    std::string m_remote_address;
    boost::beast::flat_buffer m_buffer;
    std::unique_ptr<std::array<char, 65536>> m_chunk;
    Phase m_phase = Phase::Waiting;
    bool m_first_request = true;
    bool m_closed = false;
    Clock::time_point m_phase_end = Clock::time_point::max();

    std::optional<Parser> m_parser;
    Request m_request;
    std::optional<RequestBody> m_body;
    unsigned m_version = 11;
    bool m_head_request = false;
    bool m_keep_alive = true;

    Response m_handled;  // the handler's answer, on its way to the connection's thread
    Outgoing m_out;
    std::string m_answered_path;  // for the log of a stream that fails
    std::optional<OutMessage> m_message;
    std::optional<Serializer> m_serializer;
    std::uint64_t m_sent = 0;
    std::size_t m_lingered = 0;
};

}  // namespace pennrix::web
