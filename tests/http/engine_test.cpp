// The connection engine on raw sockets: pipelining, streamed bodies, many waiting clients and the
// shutdown.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "test_client.h"
#include "web/http/server.h"

namespace pennrix::web {
namespace {

using namespace std::chrono_literals;
using test::HttpConnection;

const std::string HOST = "Host: 127.0.0.1\r\n";

std::string get(const std::string& path, const std::string& version = "HTTP/1.1") {
    return "GET " + path + " " + version + "\r\n" + HOST + "\r\n";
}

std::string numbered_lines(int pieces) {
    std::string text;
    for (int i = 0; i < pieces; ++i)
        text += "Zeile " + std::to_string(i) + "\n";
    return text;
}

// A body of `pieces` numbered lines, produced while it is sent.
Response streamed(int pieces, bool sized, std::atomic<int>& produced, std::atomic<bool>& stopped) {
    Response response = Response::text("");
    response.compressible = false;
    if (sized)
        response.body_stream_length = numbered_lines(pieces).size();
    response.body_stream = [pieces, &produced, &stopped](const BodyWriter& write) {
        for (int i = 0; i < pieces; ++i) {
            if (!write("Zeile " + std::to_string(i) + "\n")) {
                stopped = true;
                return;
            }
            ++produced;
        }
    };
    return response;
}

class EngineTest : public ::testing::Test {
  protected:
    void start(const ServerLimits& limits = {}) {
        m_server = std::make_unique<HttpServer>(
            [this](Request& request) {
                {
                    std::lock_guard lock(m_mutex);
                    m_seen.push_back(request.method + " " + request.path);
                }
                if (request.path == "/slow")
                    std::this_thread::sleep_for(800ms);
                if (request.path.starts_with("/stream/")) {
                    const int pieces = std::stoi(request.query.get("n").value_or("3"));
                    Response response =
                        streamed(pieces, request.path != "/stream/chunked", m_produced, m_stopped);
                    if (request.path == "/stream/short")
                        *response.body_stream_length += 10;
                    return response;
                }
                return Response::text("an " + request.path);
            },
            limits);
        m_port = m_server->start_in_background(0);
    }

    std::vector<std::string> seen() {
        std::lock_guard lock(m_mutex);
        return m_seen;
    }

    std::unique_ptr<HttpServer> m_server;
    int m_port = 0;
    std::mutex m_mutex;
    std::vector<std::string> m_seen;
    std::atomic<int> m_produced = 0;
    std::atomic<bool> m_stopped = false;
};

TEST_F(EngineTest, PipelinedRequestsAreAnsweredInTurnAndNothingRunsAfterARefusal) {
    start();
    HttpConnection connection(m_port);
    std::string six;
    for (int i = 1; i <= 6; ++i)
        six += get("/" + std::to_string(i));
    connection.write_raw(six);
    for (int i = 1; i <= 6; ++i)
        EXPECT_EQ(connection.read_reply().body, "an /" + std::to_string(i));

    // A body over the memory limit is refused; the request written right behind it never runs.
    HttpConnection refused(m_port);
    const std::string over(2621440 + 1, 'x');
    refused.write_raw("POST /gross HTTP/1.1\r\n" + HOST +
                      "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                      std::to_string(over.size()) + "\r\n\r\n" + over + get("/danach"));
    const auto reply = refused.read_reply();
    EXPECT_EQ(reply.status, 400);
    EXPECT_EQ(reply.header("Connection"), "close");
    EXPECT_TRUE(refused.closed_by_server(5000));
    for (const auto& request : seen()) {
        EXPECT_NE(request, "GET /danach");
        EXPECT_NE(request, "POST /gross");
    }
}

TEST_F(EngineTest, ConnectionCloseAndHttp10EndTheConnectionAfterTheAnswer) {
    start();
    const struct {
        const char* label;
        std::string request;
    } cases[] = {
        {"Connection: close", "GET /a HTTP/1.1\r\n" + HOST + "Connection: close\r\n\r\n"},
        {"HTTP/1.0", get("/a", "HTTP/1.0")},
        {"HTTP/1.0 stream without a length", get("/stream/chunked?n=5", "HTTP/1.0")},
    };
    for (const auto& test : cases) {
        HttpConnection connection(m_port);
        connection.write_raw(test.request + get("/b"));
        const auto reply = connection.read_reply();
        EXPECT_EQ(reply.status, 200) << test.label;
        EXPECT_FALSE(reply.header("Transfer-Encoding")) << test.label;
        EXPECT_TRUE(connection.closed_by_server(3000)) << test.label;
    }
    HttpConnection kept(m_port);
    kept.write_raw("GET /a HTTP/1.0\r\n" + HOST + "Connection: keep-alive\r\n\r\n");
    EXPECT_EQ(kept.read_reply().header("Connection"), "keep-alive");
    kept.write_raw(get("/c"));
    EXPECT_EQ(kept.read_reply().body, "an /c");
    for (const auto& request : seen())
        EXPECT_NE(request, "GET /b") << "ran after the connection's last request";
}

TEST_F(EngineTest, StreamedBodiesGoOutChunkedOrWithTheirLength) {
    start();
    HttpConnection connection(m_port);
    const auto chunked = connection.send({"GET", "/stream/chunked?n=2000"});
    EXPECT_EQ(chunked.header("Transfer-Encoding"), "chunked");
    EXPECT_FALSE(chunked.header("Content-Length"));
    EXPECT_EQ(chunked.body, numbered_lines(2000));
    const auto sized = connection.send({"GET", "/stream/sized?n=2000"});
    EXPECT_FALSE(sized.header("Transfer-Encoding"));
    EXPECT_EQ(sized.header("Content-Length"), std::to_string(numbered_lines(2000).size()));
    EXPECT_EQ(sized.body, numbered_lines(2000));
    const auto head = connection.send({"HEAD", "/stream/sized?n=10"});
    EXPECT_EQ(head.header("Content-Length"), std::to_string(numbered_lines(10).size()));
    EXPECT_EQ(connection.send({"GET", "/danach"}).body, "an /danach") << "connection went wrong";
    // A producer that falls short of its announced length cannot end the body cleanly: the
    // connection ends, so the client knows the body is incomplete.
    HttpConnection cut(m_port);
    EXPECT_THROW(cut.send({"GET", "/stream/short?n=10"}), std::runtime_error);
    EXPECT_TRUE(cut.closed_by_server(3000));
}

TEST_F(EngineTest, AStreamStopsWhenTheClientGoesAway) {
    start();
    {
        HttpConnection connection(m_port);
        connection.write_raw(get("/stream/chunked?n=100000000"));
        while (m_produced < 1000)
            std::this_thread::sleep_for(1ms);
    }
    const auto started = std::chrono::steady_clock::now();
    while (!m_stopped && std::chrono::steady_clock::now() - started < 10s)
        std::this_thread::sleep_for(5ms);
    EXPECT_TRUE(m_stopped) << "the producer went on writing to nobody";
    EXPECT_EQ(test::http_get(m_port, "/danach").status, 200);
}

// Slow clients and idle connections wait on no thread: a normal request is answered at once,
// not after their deadline (a limit held by them would show as a wait of 10 s).
TEST_F(EngineTest, SlowAndIdleClientsHoldUpNoOtherRequest) {
    ServerLimits limits;
    limits.request_deadline = 10s;
    limits.keep_alive_timeout = 30s;
    start(limits);
    std::vector<std::unique_ptr<HttpConnection>> idle;
    for (int i = 0; i < 200; ++i) {
        idle.push_back(std::make_unique<HttpConnection>(m_port));
        ASSERT_EQ(idle.back()->send({"GET", "/idle"}).status, 200);
    }
    std::vector<std::unique_ptr<HttpConnection>> slow;
    slow.reserve(50);
    for (int i = 0; i < 50; ++i)
        slow.push_back(std::make_unique<HttpConnection>(m_port));
    const std::string trickle = "GET /langsam HTTP/1.1\r\n" + HOST + "X-Langsam: ";
    std::atomic<bool> done = false;
    std::thread sender([&] {
        for (std::size_t i = 0; i < trickle.size() && !done; ++i) {
            for (auto& connection : slow)
                connection->write_raw(trickle.substr(i, 1));
            std::this_thread::sleep_for(50ms);
        }
    });
    std::this_thread::sleep_for(300ms);  // every slow client has begun its request
    for (int round = 0; round < 5; ++round) {
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(test::http_get(m_port, "/normal").status, 200);
        EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
    }
    done = true;
    sender.join();
    EXPECT_EQ(idle.back()->send({"GET", "/idle"}).status, 200) << "idle connection was dropped";
}

TEST_F(EngineTest, StopEndsIdleConnectionsAndLetsARunningRequestFinish) {
    start();
    HttpConnection idle(m_port);
    ASSERT_EQ(idle.send({"GET", "/a"}).status, 200);
    auto slow =
        std::async(std::launch::async, [this] { return test::http_get(m_port, "/slow").body; });
    while (seen().size() < 2)
        std::this_thread::sleep_for(1ms);
    const auto started = std::chrono::steady_clock::now();
    m_server->stop();
    EXPECT_TRUE(idle.closed_by_server(1000)) << "an idle connection kept the server";
    EXPECT_EQ(slow.get(), "an /slow");
    m_server.reset();  // waits for the serving thread
    EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);
}

}  // namespace
}  // namespace pennrix::web
