// A real HTTP server on 127.0.0.1 for the update feed, the package download and the
// notification topic.
#pragma once

#include <httplib.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace pennrix::maintenance::testing {

// One request as the server's logger saw it, copied so that it stays valid after httplib has
// dropped its own objects.
struct SeenRequest {
    std::string method;
    std::string path;
    httplib::Headers headers;
    std::string body;
};

class LocalHttpServer {
  public:
    LocalHttpServer() {
        // Recorded before the response leaves, so a client that got its answer finds its request.
        m_server.set_post_routing_handler(
            [this](const httplib::Request& request, httplib::Response&) {
                std::lock_guard lock(m_mutex);
                m_seen.push_back({request.method, request.path, request.headers, request.body});
            });
    }
    ~LocalHttpServer() {
        m_server.stop();
        if (m_thread.joinable())
            m_thread.join();
    }
    httplib::Server& routes() { return m_server; }
    // Call after the routes are set.
    void start() {
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running())
            std::this_thread::yield();
    }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(m_port) + path;
    }
    std::vector<SeenRequest> seen() const {
        std::lock_guard lock(m_mutex);
        return m_seen;
    }

  private:
    httplib::Server m_server;
    std::thread m_thread;
    int m_port = 0;
    mutable std::mutex m_mutex;
    std::vector<SeenRequest> m_seen;
};

// An address where nothing listens.
inline std::string closed_address() {
    return "http://127.0.0.1:9/updates/latest.json";
}

}  // namespace pennrix::maintenance::testing
