#include "web/http/server.h"

#include <algorithm>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>

#include "web/http/session.h"

namespace pennrix::web {

namespace asio = boost::asio;
using asio::ip::tcp;

namespace {

// How long a shutdown waits for answers still being written before it cuts them off.
constexpr std::chrono::seconds SHUTDOWN_GRACE{1};
constexpr std::chrono::milliseconds ACCEPT_RETRY_PAUSE{50};

enum class State { Unbound, Bound, Running, Stopped };

}  // namespace

struct HttpServer::Impl {
    Impl(Service service, ServerLimits limits)
        : engine(std::move(service), std::move(limits)), acceptor(io), grace(io), accept_retry(io) {
        // At least one I/O thread more than workers: connections go on while every worker works.
        const int threads = std::max(engine.limits.io_threads, engine.limits.workers + 1);
        for (int i = 0; i < threads; ++i)
            connection_contexts.push_back(std::make_unique<asio::io_context>(1));
        connections_on_context.assign(connection_contexts.size(), 0);
        engine.session_ended = [this](std::size_t context) {
            asio::post(io, [this, context] { on_session_ended(context); });
        };
    }
    ~Impl() { engine.streams.join(); }

    void accept_next();
    std::size_t least_busy_context() const;
    void on_session_ended(std::size_t context);
    void begin_shutdown();
    void shut_down_sessions(bool force);
    void finish_if_done();

    // Declared first, so that connections still held by queued work can unregister when the
    // I/O contexts go.
    Engine engine;
    // The acceptor, the shutdown and nothing else, on the thread that called listen().
    asio::io_context io{1};
    // Each connection lives on one of these, and each of them on one thread of its own: what a
    // connection does next runs on the thread that did the last step, without waking another.
    std::vector<std::unique_ptr<asio::io_context>> connection_contexts;
    // A handler runs on its connection's thread and holds up the other connections there, so a
    // new connection goes where the fewest are. On the acceptor's thread.
    std::vector<std::size_t> connections_on_context;
    tcp::acceptor acceptor;
    asio::steady_timer grace;
    asio::steady_timer accept_retry;
    std::vector<asio::executor_work_guard<asio::io_context::executor_type>> keep_running;
    bool accept_paused = false;  // on the acceptor's thread

    std::mutex state_mutex;
    State state = State::Unbound;
    int port = 0;
    std::thread background;
};

void HttpServer::Impl::accept_next() {
    if (engine.stopping)
        return;
    {
        std::lock_guard lock(engine.mutex);
        if (engine.sessions.size() >= static_cast<std::size_t>(engine.limits.max_connections)) {
            accept_paused = true;  // the next connection that ends resumes
            return;
        }
    }
    const std::size_t context = least_busy_context();
    acceptor.async_accept(
        *connection_contexts[context],
        [this, context](const boost::system::error_code& error, tcp::socket socket) {
            if (engine.stopping || !acceptor.is_open())
                return;
            if (!error) {
                ++connections_on_context[context];
                std::make_shared<Session>(std::move(socket), engine, context)->start();
                accept_next();
                return;
            }
            // Out of descriptors, most likely: try again in a moment rather than at once.
            accept_retry.expires_after(ACCEPT_RETRY_PAUSE);
            accept_retry.async_wait([this](const boost::system::error_code& waited) {
                if (!waited)
                    accept_next();
            });
        });
}

std::size_t HttpServer::Impl::least_busy_context() const {
    const auto fewest =
        std::min_element(connections_on_context.begin(), connections_on_context.end());
    return static_cast<std::size_t>(fewest - connections_on_context.begin());
}

void HttpServer::Impl::on_session_ended(std::size_t context) {
    --connections_on_context[context];
    if (accept_paused) {
        accept_paused = false;
        accept_next();
    }
    finish_if_done();
}

void HttpServer::Impl::begin_shutdown() {
    engine.stopping = true;
    boost::system::error_code ignored;
    acceptor.close(ignored);
    shut_down_sessions(false);
    grace.expires_after(SHUTDOWN_GRACE);
    grace.async_wait([this](const boost::system::error_code& error) {
        if (!error)
            shut_down_sessions(true);
    });
    finish_if_done();
}

void HttpServer::Impl::shut_down_sessions(bool force) {
    std::vector<std::shared_ptr<Session>> alive;
    {
        std::lock_guard lock(engine.mutex);
        for (Session* session : engine.sessions) {
            // A session being destroyed is still listed until its destructor takes the lock.
            if (auto held = session->weak_from_this().lock())
                alive.push_back(std::move(held));
        }
    }
    // Outside the lock: letting go of the last hold on a session takes it in the destructor.
    for (const auto& session : alive)
        session->shut_down(force);
}

void HttpServer::Impl::finish_if_done() {
    if (!engine.stopping)
        return;
    {
        std::lock_guard lock(engine.mutex);
        if (!engine.sessions.empty())
            return;
    }
    grace.cancel();
    accept_retry.cancel();
    keep_running.clear();
}

HttpServer::HttpServer(Handler handler, ServerLimits limits)
    : HttpServer(Service{std::move(handler), {}}, std::move(limits)) {}

HttpServer::HttpServer(Service service, ServerLimits limits)
    : m_impl(std::make_unique<Impl>(std::move(service), std::move(limits))) {}

HttpServer::~HttpServer() {
    stop();
    if (m_impl->background.joinable())
        m_impl->background.join();
}

int HttpServer::bind(int port) {
    std::lock_guard lock(m_impl->state_mutex);
    auto& acceptor = m_impl->acceptor;
    try {
        const tcp::endpoint endpoint(asio::ip::address_v4::loopback(),
                                     static_cast<unsigned short>(port));
        acceptor.open(endpoint.protocol());
        // Not SO_REUSEPORT: that would let a second instance share the port.
        acceptor.set_option(tcp::acceptor::reuse_address(true));
        acceptor.bind(endpoint);
        acceptor.listen(asio::socket_base::max_listen_connections);
    } catch (const boost::system::system_error&) {
        boost::system::error_code ignored;
        acceptor.close(ignored);
        throw std::runtime_error("Port " + std::to_string(port) +
                                 " auf 127.0.0.1 kann nicht belegt werden.");
    }
    m_impl->port = acceptor.local_endpoint().port();
    m_impl->state = State::Bound;
    return m_impl->port;
}

void HttpServer::listen() {
    {
        std::lock_guard lock(m_impl->state_mutex);
        if (m_impl->state != State::Bound)
            return;
        m_impl->state = State::Running;
    }
    auto& io = m_impl->io;
    m_impl->keep_running.push_back(asio::make_work_guard(io));
    for (auto& context : m_impl->connection_contexts)
        m_impl->keep_running.push_back(asio::make_work_guard(*context));
    asio::post(io, [this] { m_impl->accept_next(); });
    std::vector<std::thread> helpers;
    for (auto& context : m_impl->connection_contexts)
        helpers.emplace_back([&context] { context->run(); });
    io.run();
    for (auto& helper : helpers)
        helper.join();
    std::lock_guard lock(m_impl->state_mutex);
    m_impl->state = State::Stopped;
}

void HttpServer::stop() {
    std::promise<void> accepting_ended;
    {
        std::lock_guard lock(m_impl->state_mutex);
        if (m_impl->state != State::Running) {
            m_impl->engine.stopping = true;
            boost::system::error_code ignored;
            m_impl->acceptor.close(ignored);
            if (m_impl->state == State::Bound || m_impl->state == State::Unbound)
                m_impl->state = State::Stopped;
            return;
        }
        if (m_impl->engine.stopping)
            return;
        m_impl->engine.stopping = true;
        asio::post(m_impl->io, [this, &accepting_ended] {
            m_impl->begin_shutdown();
            accepting_ended.set_value();
        });
    }
    accepting_ended.get_future().wait();
}

int HttpServer::start_in_background(int port) {
    const int bound = bind(port);
    m_impl->background = std::thread([this] { listen(); });
    return bound;
}

int HttpServer::port() const {
    return m_impl->port;
}

}  // namespace pennrix::web
