// Where one request ends and the next begins, pinned on raw sockets: behind a reverse proxy a
// request the proxy and we frame differently would smuggle a second request past the proxy.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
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

// HTTP/1.1 requires a Host header. Without it a request could be refused for that reason, and a
// framing case would pass by accident.
const std::string HOST = "Host: 127.0.0.1\r\n";
// Sent on the same connection after the reply to every case; it must never run. (Sent in the
// same write, httplib would drop it with the rest of its read buffer: it does not pipeline.)
const std::string SMUGGLED = "GET /smuggled HTTP/1.1\r\n" + HOST + "\r\n";

// Sends the body as a single chunk: its size in hex, the data, then the zero chunk that ends the
// message. "a=1" becomes 3\r\na=1\r\n0\r\n\r\n. The body must not be empty: its own size line
// would already be the end mark, and the rest would be left over on the connection.
std::string chunked(const std::string& body) {
    char size[32];
    std::snprintf(size, sizeof size, "%zx\r\n", body.size());
    return size + body + "\r\n0\r\n\r\n";
}

class FramingTest : public ::testing::Test {
  protected:
    // The handler notes each request that gets through as "METHOD /path", so a test can tell a
    // refused request from one that ran. It runs on the server's side while the test reads the
    // list, hence the lock. Port 0 lets the system pick a free port.
    void SetUp() override {
        m_server = std::make_unique<HttpServer>([this](Request& request) {
            std::lock_guard lock(m_mutex);
            m_seen.push_back(request.method + " " + request.path);
            return Response::text("ok");
        });
        m_port = m_server->start_in_background(0);
    }

    // Returns a copy made under the lock, so callers can loop over it while the handler may still
    // append.
    std::vector<std::string> seen() {
        std::lock_guard lock(m_mutex);
        return m_seen;
    }

    std::unique_ptr<HttpServer> m_server;
    int m_port = 0;
    std::mutex m_mutex;
    std::vector<std::string> m_seen;
};

TEST_F(FramingTest, AmbiguousRequestsAre400AndEndTheirConnection) {
    const std::string form = "Content-Type: application/x-www-form-urlencoded\r\n";
    // Ten bytes more than 2621440, just over the limit that the labels below speak of.
    const std::string over_memory(2621440 + 10, 'x');
    std::string many_headers;
    // The names differ, so no header repeats. Together the lines come to 97780 bytes, each
    // well-formed in itself: only their amount can be the reason for the refusal.
    for (int i = 0; i < 5000; ++i)
        many_headers += "X-Zeile-" + std::to_string(i) + ": " + std::to_string(i) + "\r\n";
    // The GET, HEAD and OPTIONS cases with a Content-Length announce exactly the length of
    // SMUGGLED but send no body. The SMUGGLED bytes written later are therefore that body, and a
    // server that ignores the announced length would run them as a request.
    const struct {
        const char* label;
        std::string request;  // the SMUGGLED request follows it
    } cases[] = {
        {"refused body (over the memory limit), read to its end",
         "POST /a HTTP/1.1\r\n" + HOST + form +
             "Content-Length: " + std::to_string(over_memory.size()) + "\r\n\r\n" + over_memory},
        {"refused body (malformed multipart), read to its end",
         "POST /a HTTP/1.1\r\n" + HOST +
             "Content-Type: multipart/form-data; boundary=x\r\nContent-Length: "
             "7\r\n\r\n--x\r\n\r\n"},
        {"refused chunked body", "POST /a HTTP/1.1\r\n" + HOST + form +
                                     "Transfer-Encoding: chunked\r\n\r\n" + chunked(over_memory)},
        {"GET with a body", "GET /a HTTP/1.1\r\n" + HOST +
                                "Content-Length: " + std::to_string(SMUGGLED.size()) + "\r\n\r\n"},
        {"HEAD with a body", "HEAD /a HTTP/1.1\r\n" + HOST +
                                 "Content-Length: " + std::to_string(SMUGGLED.size()) + "\r\n\r\n"},
        {"OPTIONS with a body", "OPTIONS /a HTTP/1.1\r\n" + HOST + "Content-Length: " +
                                    std::to_string(SMUGGLED.size()) + "\r\n\r\n"},
        {"GET with a chunked body",
         "GET /a HTTP/1.1\r\n" + HOST + "Transfer-Encoding: chunked\r\n\r\n" + chunked("a=1")},
        {"Transfer-Encoding gzip, chunked", "POST /a HTTP/1.1\r\n" + HOST + form +
                                                "Transfer-Encoding: gzip, chunked\r\n\r\n" +
                                                chunked("a=1")},
        {"two Transfer-Encoding headers", "POST /a HTTP/1.1\r\n" + HOST + form +
                                              "Transfer-Encoding: chunked\r\n"
                                              "Transfer-Encoding: chunked\r\n\r\n" +
                                              chunked("a=1")},
        {"two different Content-Length headers",
         "POST /a HTTP/1.1\r\n" + HOST + form +
             "Content-Length: 3\r\nContent-Length: 0\r\n\r\na=1"},
        {"two equal Content-Length headers",
         "POST /a HTTP/1.1\r\n" + HOST + form +
             "Content-Length: 3\r\nContent-Length: 3\r\n\r\na=1"},
        {"Content-Length beside chunking", "POST /a HTTP/1.1\r\n" + HOST + form +
                                               "Content-Length: 3\r\n"
                                               "Transfer-Encoding: chunked\r\n\r\n" +
                                               chunked("a=1")},
        {"Content-Length that is not a number",
         "POST /a HTTP/1.1\r\n" + HOST + form + "Content-Length: 3, 3\r\n\r\na=1"},
        {"thousands of header lines", "GET /a HTTP/1.1\r\n" + HOST + many_headers + "\r\n"},
    };
    for (const auto& test : cases) {
        // Each case is measured against the count at its own start, so a request that slipped
        // through earlier does not fail the cases after it.
        const std::size_t before = seen().size();
        HttpConnection connection(m_port);
        connection.write_raw(test.request);
        // The reply to a HEAD has no body even when its headers state a length, so the reader has
        // to be told not to wait for one.
        const auto reply = connection.read_reply(test.request.starts_with("HEAD"));
        // What a proxy would pass on next: for a request whose body we did not read, its body.
        try {
            connection.write_raw(SMUGGLED);
        } catch (const std::exception&) {
            // already closed
        }
        // The status alone is not enough. As long as the connection stays open, bytes left on it
        // could be taken for the next request, so the reply must announce the close and the close
        // must really follow.
        EXPECT_EQ(reply.status, 400) << test.label;
        EXPECT_EQ(reply.header("Connection"), "close") << test.label;
        EXPECT_TRUE(connection.closed_by_server(5000)) << test.label;
        EXPECT_EQ(seen().size(), before) << test.label << ": reached the handler";
    }
    // Looks through the whole list once more, which also catches a smuggled request that ran only
    // after its own case had been counted.
    for (const auto& request : seen())
        EXPECT_NE(request, "GET /smuggled");
}

// The counterpart to the refusals: unusual but unambiguous framing has to pass. The coding name is
// case-insensitive, so "Chunked" counts, and a GET with Content-Length 0 has no body to refuse.
TEST_F(FramingTest, ClearlyFramedRequestsOnOneConnectionEachRunOnce) {
    HttpConnection connection(m_port);
    const std::string requests[] = {
        "POST /eins HTTP/1.1\r\n" + HOST +
            "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 3\r\n\r\na=1",
        "POST /zwei HTTP/1.1\r\n" + HOST + "Transfer-Encoding: Chunked\r\n\r\n" + chunked("b=2"),
        "GET /drei HTTP/1.1\r\n" + HOST + "Content-Length: 0\r\n\r\n",
        "HEAD /vier HTTP/1.1\r\n" + HOST + "\r\n",
    };
    // Each reply is read before the next request is written. If the server misjudged where a
    // request ends, the leftover bytes would spoil the status or the list of the ones that follow.
    for (const auto& request : requests) {
        connection.write_raw(request);
        EXPECT_EQ(connection.read_reply(request.starts_with("HEAD")).status, 200) << request;
    }
    EXPECT_EQ(seen(),
              (std::vector<std::string>{"POST /eins", "POST /zwei", "GET /drei", "HEAD /vier"}));
}

// Sends requests far too slowly to finish within a deadline of one second and expects the server
// to hang up without calling the handler.
TEST(RequestDeadline, ASlowClientIsCutOffAfterTheDeadline) {
    ServerLimits limits;
    limits.request_deadline = 1s;
    std::atomic<int> calls = 0;
    HttpServer server(
        [&calls](Request&) {
            ++calls;
            return Response::text("ok");
        },
        limits);
    const int port = server.start_in_background(0);
    // Writes the request one byte at a time and returns how long the connection lasted.
    const auto trickle = [port](const std::string& request) {
        HttpConnection connection(port);
        const auto start = std::chrono::steady_clock::now();
        for (const char c : request) {
            // Ends the loop if the server never hangs up. The time returned is then above 10 s,
            // and the 8 s check of the caller fails instead of the test hanging.
            if (std::chrono::steady_clock::now() - start > 10s)
                break;
            try {
                connection.write_raw(std::string(1, c));
            } catch (const std::exception&) {
                break;  // cut off while still sending
            }
            // Also sets the pace: the wait for a close is the pause between two bytes. The client
            // keeps sending, so the cut comes from the limit on the whole request and not from a
            // long silence.
            if (connection.closed_by_server(200))
                break;
        }
        EXPECT_TRUE(connection.closed_by_server(3000));
        return std::chrono::steady_clock::now() - start;
    };
    // The empty line that ends a header block is left out, so this request is never complete.
    std::string headers = "GET / HTTP/1.1\r\n" + HOST;
    for (int i = 0; i < 40; ++i)
        headers += "X-Langsam: " + std::to_string(i) + "\r\n";
    EXPECT_LT(trickle(headers), 8s) << "headers that never end";
    EXPECT_LT(trickle("POST / HTTP/1.1\r\n" + HOST + "Content-Length: 200\r\n\r\n" +
                      std::string(200, 'x')),
              8s)
        << "a body that comes byte by byte";
    EXPECT_EQ(calls, 0);
    // Each request on a kept-alive connection has a deadline of its own: the connection may
    // live longer than one deadline.
    HttpConnection connection(port);
    // The requests start at about 0, 0.7 and 1.4 s. The third comes later than one deadline after
    // the first, so a deadline counted from the opening of the connection would cut it off.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(connection.send({"GET", "/"}).status, 200);
        std::this_thread::sleep_for(700ms);
    }
    // The counter was still 0 after the slow requests, so these three are the only calls.
    EXPECT_EQ(calls, 3);
}

}  // namespace
}  // namespace pennrix::web
