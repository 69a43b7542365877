#include "web/http/session.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <future>
#include <iostream>
#include <limits>
#include <optional>

#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>

#include "core/allocator.h"
#include "core/text.h"
#include "web/http/request_head.h"
#include "web/parsing/urlencoded.h"

namespace pennrix::web {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = boost::beast::http;
using beast::error_code;

namespace {

// Request line and header fields together; far more than a browser sends, a 7,000-character
// path included.
constexpr std::uint32_t MAX_HEAD_BYTES = 64 * 1024;
constexpr std::size_t FIRST_READ_BYTES = 4096;
// After the last answer on a connection that the client may still be sending on, what it sends
// is read and thrown away for a moment, so that closing does not reset the connection before the
// client has read the answer.
constexpr std::chrono::milliseconds LINGER_PAUSE{200};
constexpr std::size_t LINGER_MAX_BYTES = std::size_t{1024} * 1024;
constexpr std::size_t STREAM_BLOCK_BYTES = std::size_t{64} * 1024;
constexpr std::string_view CONTINUE = "HTTP/1.1 100 Continue\r\n\r\n";

// A request the parser could not make sense of, as opposed to a connection that went away.
bool is_malformed(const error_code& error) {
    static const auto& http_errors = http::make_error_code(http::error::bad_method).category();
    return error.category() == http_errors && error != http::error::end_of_stream &&
           error != http::error::partial_message;
}

bool takes_body(std::string_view method) {
    return method == "POST" || method == "PUT" || method == "PATCH" || method == "DELETE";
}

std::string joined(const Headers& headers, std::string_view name) {
    std::string text;
    for (const auto& value : headers.get_all(name))
        text += (text.empty() ? "" : ", ") + value;
    return text;
}

std::string loggable_path(const Request& request) {
    return core::escape_control_characters(request.path);
}

}  // namespace

Engine::Engine(HttpServer::Service service, ServerLimits server_limits)
    : handler(std::move(service.handler)),
      refusal(std::move(service.refusal)),
      limits(std::move(server_limits)),
      workers(std::max(1, limits.workers)),
      streams(static_cast<std::size_t>(std::max(1, limits.stream_threads))) {}

Session::Session(asio::ip::tcp::socket socket, Engine& engine, std::size_t context)
    : m_engine(engine),
      m_context(context),
      m_socket(std::move(socket)),
      m_watchdog(m_socket.get_executor()),
      m_chunk(std::make_unique<std::array<char, 65536>>()) {
    error_code ignored;
    m_socket.set_option(asio::ip::tcp::no_delay(true), ignored);
    const auto peer = m_socket.remote_endpoint(ignored);
    m_remote_address = ignored ? std::string() : peer.address().to_string();
    std::lock_guard lock(m_engine.mutex);
    m_engine.sessions.insert(this);
}

Session::~Session() {
    {
        std::lock_guard lock(m_engine.mutex);
        m_engine.sessions.erase(this);
    }
    if (m_engine.session_ended)
        m_engine.session_ended(m_context);
}

void Session::start() {
    asio::post(m_socket.get_executor(), [self = shared_from_this()] { self->await_request(); });
}

void Session::shut_down(bool force) {
    asio::post(m_socket.get_executor(), [self = shared_from_this(), force] {
        if (force || self->m_phase != Phase::Answering)
            self->close();
    });
}

void Session::expire() {
    const auto next_bytes = Clock::now() + m_engine.limits.read_timeout;
    watch(std::min(m_phase_end, next_bytes));
}

void Session::watch(Clock::time_point deadline) {
    m_deadline = deadline;
    if (deadline >= m_watched)
        return;  // the timer comes earlier and looks again then
    m_watched = deadline;
    m_watchdog.expires_at(deadline);
    m_watchdog.async_wait(
        [self = shared_from_this()](const error_code& error) { self->on_watchdog(error); });
}

void Session::on_watchdog(const error_code& error) {
    if (error == asio::error::operation_aborted)
        return;  // set again for an earlier deadline, or the connection is closed
    m_watched = Clock::time_point::max();
    if (m_closed)
        return;
    if (Clock::now() >= m_deadline) {
        close();  // what waits to be read or written ends with an error
        return;
    }
    watch(m_deadline);
}

void Session::await_request() {
    m_phase = Phase::Waiting;
    if (m_engine.stopping) {
        close();
        return;
    }
    if (m_buffer.size() > 0) {
        read_head();  // pipelined: the next request is here already
        return;
    }
    // An idle keep-alive connection waits here, on no thread at all.
    watch(Clock::now() +
          (m_first_request ? m_engine.limits.read_timeout : m_engine.limits.keep_alive_timeout));
    m_socket.async_read_some(
        m_buffer.prepare(FIRST_READ_BYTES),
        [self = shared_from_this()](const error_code& error, std::size_t count) {
            self->m_buffer.commit(count);
            if (error) {
                self->close();
                return;
            }
            self->read_head();
        });
}

void Session::read_head() {
    m_phase = Phase::Reading;
    m_first_request = false;
    // One deadline for all of the request: a client sending a byte now and then cannot keep it.
    m_phase_end = Clock::now() + m_engine.limits.request_deadline;
    m_request = Request{};
    m_body.reset();
    auto& parser = m_parser.emplace();
    parser.header_limit(MAX_HEAD_BYTES);
    parser.body_limit(std::numeric_limits<std::uint64_t>::max());
    expire();
    http::async_read_header(m_socket, m_buffer, parser,
                            [self = shared_from_this()](const error_code& error, std::size_t) {
                                self->on_head(error);
                            });
}

void Session::on_head(const error_code& error) {
    if (error) {
        if (is_malformed(error)) {
            m_version = 11;
            refuse(400);
        } else {
            close();
        }
        return;
    }
    const auto& head = m_parser->get();
    m_version = head.version() == 10 ? 10 : 11;
    Headers headers;
    for (const auto& field : head)
        headers.add(std::string(field.name_string()), std::string(field.value()));
    std::string method(head.method_string());
    m_head_request = method == "HEAD";
    m_keep_alive = head.keep_alive();
    const auto target = head.target();
    m_request = request_from_head(method, std::string_view(target.data(), target.size()),
                                  std::move(headers), m_remote_address);
    if (!is_served_method(method) || !has_clear_framing(method, m_request.headers)) {
        refuse(400);
        return;
    }
    auto query = parse_urlencoded(m_request.query_string, m_engine.limits.parse);
    if (!query) {
        refuse(400);
        return;
    }
    m_request.query = std::move(query.value());
    if (!takes_body(method)) {
        dispatch();
        return;
    }
    start_body();
}

void Session::start_body() {
    const std::string content_type = m_request.headers.get("Content-Type").value_or("");
    m_body.emplace(content_type, m_engine.limits.max_body_bytes, m_engine.limits.parse);
    bool refused_early = false;
    if (const auto length = m_parser->content_length()) {
        bool too_large_to_drain = false;
        refused_early = m_body->check_length(*length, too_large_to_drain).has_value();
        // A length over a limit refuses the request from its headers; a body too large to drain
        // is not read at all.
        if (too_large_to_drain) {
            refuse(400);
            return;
        }
    }
    if (m_parser->is_done()) {
        finish_body();
        return;
    }
    const bool wants_continue =
        m_version == 11 && !refused_early &&
        iequals(m_request.headers.get("Expect").value_or(""), "100-continue");
    if (!wants_continue) {
        read_body();
        return;
    }
    expire();
    asio::async_write(m_socket, asio::buffer(CONTINUE.data(), CONTINUE.size()),
                      [self = shared_from_this()](const error_code& error, std::size_t) {
                          if (error)
                              self->close();
                          else
                              self->read_body();
                      });
}

void Session::read_body() {
    auto& body = m_parser->get().body();
    body.data = m_chunk->data();
    body.size = m_chunk->size();
    expire();
    http::async_read_some(
        m_socket, m_buffer, *m_parser,
        [self = shared_from_this()](error_code error, std::size_t) { self->on_body(error); });
}

void Session::on_body(error_code error) {
    if (error == http::error::need_buffer)
        error = {};
    if (error) {
        if (is_malformed(error))
            refuse(400);  // a broken chunk: where the body ends is unknown
        else
            close();
        return;
    }
    const std::size_t count = m_chunk->size() - m_parser->get().body().size;
    if (count > 0 && !m_body->take({m_chunk->data(), count})) {
        refuse(m_body->finish(m_request));
        return;
    }
    if (!m_parser->is_done()) {
        read_body();
        return;
    }
    finish_body();
}

void Session::finish_body() {
    const int status = m_body->finish(m_request);
    if (status != 0) {
        refuse(status);
        return;
    }
    dispatch();
}

void Session::dispatch() {
    m_phase = Phase::Answering;
    unwatch();
    auto self = shared_from_this();
    m_engine.workers.run(
        m_socket.get_executor(), [self] { self->m_handled = self->run_handler(); },
        // On the connection's thread already when the handler ran at once, else it goes there.
        [self] {
            asio::dispatch(self->m_socket.get_executor(),
                           [self] { self->respond(std::move(self->m_handled)); });
        });
}

Response Session::run_handler() {
    try {
        return m_engine.handler(m_request);
    } catch (const std::exception& error) {
        std::cerr << "Unbehandelter Fehler in " << m_request.method << " "
                  << loggable_path(m_request) << ": " << error.what() << "\n";
    } catch (...) {
        std::cerr << "Unbehandelter Fehler in " << m_request.method << " "
                  << loggable_path(m_request) << "\n";
    }
    return error_for_status(500);
}

void Session::refuse(int status) {
    m_phase = Phase::Answering;
    // Nothing after a refused request runs on its connection: what the client sends next may
    // still be part of the body we gave up on.
    m_keep_alive = false;
    Response response;
    try {
        response =
            m_engine.refusal ? m_engine.refusal(m_request, status) : error_for_status(status);
    } catch (const std::exception&) {
        response = error_for_status(status);
    }
    respond(std::move(response));
}

void Session::respond(Response response) {
    m_phase = Phase::Answering;
    m_out = prepare_outgoing(std::move(response), joined(m_request.headers, "Accept-Encoding"));
    // The request's spool files go before the client reads the answer.
    m_answered_path = loggable_path(m_request);
    m_request = Request{};
    m_keep_alive = m_keep_alive && !m_engine.stopping;
    auto& message = m_message.emplace();
    message.version(m_version);
    message.result(static_cast<unsigned>(m_out.status));
    for (const auto& [name, value] : m_out.headers)
        message.insert(name, value);
    const bool bodiless = m_out.status < 200 || m_out.status == 204 || m_out.status == 304;
    if (bodiless) {
        // These never carry a body, so they need no framing.
    } else if (m_out.length) {
        message.content_length(*m_out.length);
    } else if (m_head_request) {
        // No body follows, so there is nothing to frame.
    } else if (m_version == 11) {
        message.chunked(true);
    } else {
        m_keep_alive = false;  // HTTP/1.0 without a length: the body ends with the connection
    }
    message.keep_alive(m_keep_alive);
    m_serializer.emplace(message);
    m_sent = 0;
    m_phase_end = Clock::now() + m_engine.limits.request_deadline;
    if (m_head_request || bodiless) {
        write_body(nullptr, 0, false, [this](const error_code& error) { on_answered(error); });
        return;
    }
    switch (m_out.kind) {
        case Outgoing::Body::Memory:
            write_body(m_out.memory.data(), m_out.memory.size(), false,
                       [this](const error_code& error) { on_answered(error); });
            return;
        case Outgoing::Body::File:
            send_file_piece();
            return;
        case Outgoing::Body::Stream:
            send_stream();
            return;
    }
}

void Session::write_body(const char* data, std::size_t size, bool more, WriteDone done) {
    auto& body = m_message->body();
    body.data = size > 0 ? const_cast<char*>(data) : nullptr;
    body.size = size;
    body.more = more;
    expire();
    http::async_write(
        m_socket, *m_serializer,
        [self = shared_from_this(), done = std::move(done)](error_code error, std::size_t) {
            if (error == http::error::need_buffer)
                error = {};
            self->unwatch();
            done(error);
        });
}

void Session::send_file_piece() {
    const std::uint64_t remaining = *m_out.length - m_sent;
    if (remaining == 0) {
        write_body(nullptr, 0, false, [this](const error_code& error) { on_answered(error); });
        return;
    }
    const std::size_t wanted =
        static_cast<std::size_t>(std::min<std::uint64_t>(remaining, m_chunk->size()));
    const ssize_t count =
        ::pread(m_out.file->fd(), m_chunk->data(), wanted, static_cast<off_t>(m_sent));
    // A file that shrank while it was sent ends the connection rather than the length.
    if (count <= 0) {
        close();
        return;
    }
    m_sent += static_cast<std::uint64_t>(count);
    const bool more = m_sent < *m_out.length;
    write_body(m_chunk->data(), static_cast<std::size_t>(count), more,
               [this, more](const error_code& error) {
                   if (error)
                       close();
                   else if (more)
                       send_file_piece();
                   else
                       on_answered(error);
               });
}

// The producer runs on a thread of its own. Its pieces are gathered into blocks; one block is
// written while the producer fills the next, and a full block waits until the one before it is
// written: a slow client slows the producer down instead of filling the memory, a client that is
// gone stops it within two blocks, and a fast one never waits for production and sending in
// turn (that took a sixth of a large download's time).
void Session::send_stream() {
    m_phase_end = Clock::time_point::max();  // each block has the read timeout instead
    asio::post(m_engine.streams, [self = shared_from_this()] {
        std::array<std::string, 2> blocks;
        std::size_t filling = 0;
        std::optional<std::future<bool>> in_flight;
        bool writable = true;
        // Until the block being written is out; false once a write failed.
        const auto wait_for_write = [&in_flight, &writable] {
            if (in_flight) {
                std::future<bool> pending = std::move(*in_flight);
                in_flight.reset();
                try {
                    writable = pending.get() && writable;
                } catch (const std::future_error&) {
                    writable = false;  // the write was dropped unrun: the server is stopping
                }
            }
            return writable;
        };
        const auto flush = [&] {
            std::string& block = blocks[filling];
            if (!writable || block.empty())
                return writable;
            if (!wait_for_write())
                return false;
            auto written = std::make_shared<std::promise<bool>>();
            in_flight = written->get_future();
            self->m_sent += block.size();
            asio::post(self->m_socket.get_executor(), [&self, &block, written] {
                self->write_body(
                    block.data(), block.size(), true,
                    [written](const error_code& error) { written->set_value(!error); });
            });
            filling = 1 - filling;
            blocks[filling].clear();
            return writable;
        };
        const BodyWriter write = [&](std::string_view piece) {
            const auto& length = self->m_out.length;
            if (writable && length &&
                self->m_sent + blocks[filling].size() + piece.size() > *length)
                writable = false;  // more than announced: the connection cannot go on
            if (!writable)
                return false;
            blocks[filling].append(piece);
            return blocks[filling].size() < STREAM_BLOCK_BYTES || flush();
        };
        try {
            self->m_out.stream(write);
            flush();
        } catch (const std::exception& error) {
            std::cerr << "Fehler beim Senden von " << self->m_answered_path << ": " << error.what()
                      << "\n";
            writable = false;
        }
        // The block in flight lives here: it is written before the producer lets go of it.
        const bool complete = wait_for_write() && writable;
        asio::post(self->m_socket.get_executor(),
                   [self, complete] { self->finish_stream(complete); });
    });
}

void Session::finish_stream(bool complete) {
    core::note_heap_work();  // also when the client left: the producer's memory is free now
    const bool short_of_length = m_out.length && m_sent != *m_out.length;
    if (!complete || short_of_length) {
        close();
        return;
    }
    write_body(nullptr, 0, false, [this](const error_code& error) { on_answered(error); });
}

void Session::on_answered(const error_code& error) {
    core::note_heap_work();
    m_message.reset();
    m_serializer.reset();
    m_out = Outgoing{};
    m_request = Request{};
    if (error) {
        close();
        return;
    }
    if (m_keep_alive && !m_engine.stopping) {
        m_phase_end = Clock::time_point::max();
        await_request();
        return;
    }
    linger();
}

void Session::linger() {
    error_code ignored;
    m_socket.shutdown(asio::ip::tcp::socket::shutdown_send, ignored);
    watch(Clock::now() + LINGER_PAUSE);
    m_socket.async_read_some(
        asio::buffer(*m_chunk),
        [self = shared_from_this()](const error_code& error, std::size_t count) {
            self->m_lingered += count;
            if (error || self->m_lingered > LINGER_MAX_BYTES)
                self->close();
            else
                self->linger();
        });
}

void Session::close() {
    if (m_closed)
        return;
    m_closed = true;
    error_code ignored;
    m_socket.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    m_socket.close(ignored);
    m_watchdog.cancel();
}

}  // namespace pennrix::web
