#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <mutex>
#include <thread>

#include "support/test_files.h"
#include "test_client.h"
#include "web/files/gzip.h"
#include "web/files/media_files.h"
#include "web/files/static_files.h"
#include "web/http/server.h"

namespace pennrix::web {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using pennrix::testing::TempDir;
using pennrix::testing::write_file;
using test::HttpCall;
using test::HttpConnection;

// Everything the handler saw of a request, as one text to compare.
std::string describe(const Request& request) {
    // A kind of data that is absent adds no line, so comparing the whole text also shows that
    // nothing extra arrived. Repeated names keep one line each.
    std::string text = request.method + " " + request.path + "\n";
    for (const auto& [name, value] : request.query.pairs())
        text += "query " + name + "=" + value + "\n";
    for (const auto& [name, value] : request.form.pairs())
        text += "form " + name + "=" + value + "\n";
    for (const auto& file : request.files) {
        text += "file " + file.field_name + "/" + file.file_name + " " + std::to_string(file.size) +
                "\n";
    }
    for (const auto& [name, value] : request.cookies)
        text += "cookie " + name + "=" + value + "\n";
    if (!request.body.empty())
        text += "body " + request.body + "\n";
    return text;
}

class ServerTest : public ::testing::Test {
  protected:
    // The secret file lies directly beside media and staticfiles, so a path that climbs one level
    // out of either would reach it. The server is not started here, which leaves each test free to
    // choose its limits.
    void SetUp() override {
        write_file(m_dir / "secret_key", "SECRET-KEY-CONTENT");
        write_file(m_dir / "media/students/4/12-mia.jpg", "JPEG-BYTES");
        write_file(m_dir / "staticfiles/app.css", "body{}");
        write_file(m_dir / "pre.txt.gz", gzip_compress(big_text()));
    }
    // The handler uses members declared after m_server, which would be destroyed before it. Ending
    // the server first keeps a running handler from touching a mutex or vector that is already
    // gone.
    void TearDown() override { m_server.reset(); }

    void start(ServerLimits limits = {}) {
        m_server = std::make_unique<HttpServer>(
            [this](Request& request) { return handle(request); }, limits);
        // Port 0 lets the system choose a free port, so tests can run side by side. The port
        // actually bound is returned.
        m_port = m_server->start_in_background(0);
    }

    // 2000 short lines, 34,890 bytes in all and very repetitive, so compressing them clearly pays.
    static std::string big_text() {
        std::string text;
        for (int i = 0; i < 2000; ++i)
            text += "<p>Zeile " + std::to_string(i) + "</p>\n";
        return text;
    }

    Response handle(Request& request) {
        ++m_calls;
        if (request.path.starts_with("/static/")) {
            auto file =
                serve_static_file(request, m_dir / "staticfiles", request.path.substr(8), false);
            return file ? *file : Response::error(404);
        }
        if (request.path.starts_with("/media/")) {
            return serve_media_file(request, m_dir / "media", request.path.substr(7));
        }
        if (request.path == "/slow")
            return slow();
        if (request.path == "/throw")
            throw std::runtime_error("kaputt");
        if (request.path == "/big")
            return Response::html(big_text());
        if (request.path == "/download") {
            Response response = Response::text(big_text());
            response.compressible = false;
            return response;
        }
        if (request.path.starts_with("/stream"))
            return streamed(request.path);
        if (request.path == "/pre-gzipped") {
            Response response;
            response.headers.set("Content-Type", "text/plain; charset=utf-8");
            response.headers.set("Content-Encoding", "gzip");
            response.body_file = m_dir / "pre.txt.gz";
            response.compressible = false;
            return response;
        }
        if (request.path == "/cookies") {
            Response response = Response::text("ok");
            for (const char* name : {"a", "b"}) {
                Cookie cookie;
                cookie.name = name;
                cookie.value = name == std::string_view("a") ? "1" : "2";
                response.set_cookie(cookie);
            }
            return response;
        }
        if (request.path == "/spool") {
            std::lock_guard lock(m_mutex);
            for (const auto& file : request.files) {
                if (file.spooled_path)
                    m_spooled.push_back(*file.spooled_path);
                m_upload_bytes.push_back(file.read_all());
            }
        }
        return Response::text(describe(request));
    }

    // "Zeile 0\n" ... in pieces, chunked or with a length; "-short" announces a byte more than
    // it writes, "-long" a byte less, "-throw" fails after its first piece.
    static Response streamed(const std::string& path) {
        Response response = Response::text("");
        response.compressible = false;
        const bool fails = path.ends_with("-throw");
        response.body_stream = [fails](const BodyWriter& write) {
            for (int i = 0; i < 3000; ++i) {
                if (!write("Zeile " + std::to_string(i) + "\n"))
                    return;
                if (fails)
                    throw std::runtime_error("kaputt");
            }
        };
        const std::size_t length = streamed_text().size();
        if (path.starts_with("/stream-length"))
            response.body_stream_length = length;
        if (path == "/stream-length-short")
            response.body_stream_length = length + 1;
        if (path == "/stream-length-long")
            response.body_stream_length = length - 1;
        return response;
    }
    static std::string streamed_text() {
        std::string text;
        for (int i = 0; i < 3000; ++i)
            text += "Zeile " + std::to_string(i) + "\n";
        return text;
    }

    Response slow() {
        const int now = ++m_in_flight;
        int seen = m_max_in_flight.load();
        // Raises the maximum without a lock. A failed exchange loads the current value into
        // `seen`, so the loop ends once this thread has stored its number or another has stored
        // one at least as high. With now = 3 and seen = 2, a thread that stores 4 first makes the
        // exchange fail, and 3 > 4 then ends the loop.
        while (now > seen && !m_max_in_flight.compare_exchange_weak(seen, now)) {
        }
        std::this_thread::sleep_for(m_slow_time);
        --m_in_flight;
        return Response::text("slow done");
    }

    TempDir m_temp{"pennrix-server"};
    // Initialised from m_temp, so it has to stay below it.
    const fs::path m_dir = m_temp.path();
    std::unique_ptr<HttpServer> m_server;
    int m_port = 0;
    std::atomic<int> m_calls = 0;
    std::atomic<int> m_in_flight = 0;
    std::atomic<int> m_max_in_flight = 0;
    std::chrono::milliseconds m_slow_time = 1500ms;
    std::mutex m_mutex;
    std::vector<fs::path> m_spooled;
    std::vector<std::string> m_upload_bytes;
};

TEST_F(ServerTest, FormsArriveWithEveryRepeatedField) {
    start();
    const auto reply = test::http_post_form(
        m_port, "/form/?note=1&note=1&x=%C3%A4",
        {{"note", "1"}, {"note", "1"}, {"note", "2"}, {"note", "1"}, {"name", "Müller & Söhne"}},
        {{"Cookie", "sessionid=abc; csrftoken=t"}});
    EXPECT_EQ(reply.status, 200);
    // The exact text shows that equal fields are neither merged nor reordered, that query and form
    // stay apart even when they share a name, and that %C3%A4 arrives as ä. The cookies come out
    // as csrftoken before sessionid although they were sent the other way round.
    EXPECT_EQ(reply.body,
              "POST /form/\nquery note=1\nquery note=1\nquery x=ä\nform note=1\nform note=1\n"
              "form note=2\nform note=1\nform name=Müller & Söhne\ncookie csrftoken=t\n"
              "cookie sessionid=abc\n");
    // Larger than httplib's own 8 KiB limit for urlencoded bodies.
    const std::string long_text(10 * 1024, 'x');
    const auto large = test::http_post_form(m_port, "/form/", {{"text", long_text}});
    EXPECT_EQ(large.status, 200);
    EXPECT_EQ(large.body, "POST /form/\nform text=" + long_text + "\n");
}

TEST_F(ServerTest, BodiesOverALimitAre400WithoutCallingTheHandler) {
    start();
    // 1001 tiny fields stay far below the size limit, so it must be their number that gets them
    // refused. The 101 one-byte files work the same way.
    std::string fields;
    for (int i = 0; i < 1001; ++i)
        fields += "f=" + std::to_string(i) + "&";
    test::MultipartBuilder many_files;
    for (int i = 0; i < 101; ++i)
        many_files.file("f", "a.txt", "text/plain", "x");
    // "text=" takes 5 bytes, so the body is 2,621,441 bytes long, one more than the limit.
    const std::string over = "text=" + std::string(2621440 - 5 + 1, 'x');
    test::MultipartBuilder big_field;
    big_field.field("text", std::string(2621440, 'x'));
    const test::HeaderList form = {{"Content-Type", "application/x-www-form-urlencoded"}};
    // The last number of each call is the chunk size; 0 sends the body in one piece with its
    // length. Chunked bodies need a case of their own because no total is announced and the server
    // has to count while it reads.
    const struct {
        const char* label;
        HttpCall call;
    } cases[] = {
        {"urlencoded over 2.5 MB", {"POST", "/", form, over, 0}},
        {"chunked urlencoded over 2.5 MB", {"POST", "/", form, over, 100000}},
        {"raw body over 2.5 MB", {"PUT", "/", {{"Content-Type", "application/json"}}, over, 0}},
        {"1001 fields", {"POST", "/", form, fields, 0}},
        {"101 files",
         {"POST", "/", {{"Content-Type", many_files.content_type()}}, many_files.body(), 0}},
        {"multipart field over 2.5 MB",
         {"POST", "/", {{"Content-Type", big_field.content_type()}}, big_field.body(), 0}},
        {"multipart without boundary",
         {"POST", "/", {{"Content-Type", "multipart/form-data"}}, "--x--\r\n", 0}},
        {"malformed multipart",
         {"POST", "/", {{"Content-Type", "multipart/form-data; boundary=x"}}, "--x\r\n\r\n", 0}},
    };
    for (const auto& test : cases) {
        const auto reply = test::http_request(m_port, test.call);
        EXPECT_EQ(reply.status, 400) << test.label;
        EXPECT_NE(reply.body.find("Ungültige Anfrage"), std::string::npos) << test.label;
    }
    std::string query;
    for (int i = 0; i < 1001; ++i)
        query += "q=" + std::to_string(i % 10) + "&";
    EXPECT_EQ(test::http_get(m_port, "/?" + query).status, 400);
    // Covers all the cases above together: none of them may have reached the handler.
    EXPECT_EQ(m_calls, 0);

    // Exactly at the limits passes; a chunked body within them arrives whole.
    const std::string at_limit = "text=" + std::string(2621440 - 5, 'x');
    // With the 5 bytes of "text=" this is exactly 2,621,440 bytes, the largest body of this kind
    // that is accepted.
    EXPECT_EQ(test::http_request(m_port, {"POST", "/", form, at_limit, 65536}).status, 200);
    // Chunks of 3 bytes cut the body into "a=1", "&a=" and "2", so the second field arrives in two
    // pieces and has to be joined before parsing.
    const auto chunked = test::http_request(
        m_port,
        {"POST", "/c", {{"Content-Type", "application/x-www-form-urlencoded"}}, "a=1&a=2", 3});
    EXPECT_EQ(chunked.body, "POST /c\nform a=1\nform a=2\n");
    EXPECT_EQ(m_calls, 2);
}

TEST_F(ServerTest, ARefusedRequestEndsItsConnection) {
    start();
    // Bodies small enough to read to their end are read (the client gets to see the 400), but
    // nothing after them runs.
    const std::string over = "text=" + std::string(2621440, 'x');
    const test::HeaderList form = {{"Content-Type", "application/x-www-form-urlencoded"}};
    // Once with an announced length and once chunked, as the server learns of the excess in
    // different ways: from the header, or while reading.
    for (const std::size_t chunk_size : {std::size_t{0}, std::size_t{4096}}) {
        HttpConnection connection(m_port);
        const auto refused = connection.send({"POST", "/", form, over, chunk_size});
        EXPECT_EQ(refused.status, 400);
        // If the connection stayed open, leftover body bytes could be taken for the next request.
        // The header tells the client, and the next check waits up to 5 s for the actual close.
        EXPECT_EQ(refused.header("Connection"), "close");
        EXPECT_TRUE(connection.closed_by_server(5000));
    }
    EXPECT_EQ(m_calls, 0);
}

TEST_F(ServerTest, ALengthOverALimitIsRefusedFromTheHeadersWithoutWaitingForTheBody) {
    ServerLimits limits;
    limits.read_timeout = 20s;  // a server that waited for the body would answer only after this
    // 209,715,200 bytes. The first case announces more than that. The second announces 99,999,999,
    // which is below it, so that one has to be refused by the limit for bodies held in memory.
    limits.max_body_bytes = 200 * 1024 * 1024;
    start(limits);
    const struct {
        const char* label;
        test::HeaderList headers;
    } cases[] = {
        {"over the whole-body limit", {{"Content-Length", "999999999"}}},
        {"in memory, over the memory limit and too large to drain",
         {{"Content-Type", "application/x-www-form-urlencoded"}, {"Content-Length", "99999999"}}},
    };
    for (const auto& test : cases) {
        HttpConnection connection(m_port);
        const auto started = std::chrono::steady_clock::now();
        // The body is empty although a length is announced, so the promised bytes do not come.
        const auto refused = connection.send({"PUT", "/", test.headers, ""});
        // Half the read timeout: slow machines get some room, yet an answer that came from the
        // timeout would still fail.
        EXPECT_LT(std::chrono::steady_clock::now() - started, 10s) << test.label;
        EXPECT_EQ(refused.status, 400) << test.label;
        EXPECT_TRUE(connection.closed_by_server(5000)) << test.label;
    }
    EXPECT_EQ(m_calls, 0);
}

TEST_F(ServerTest, StreamedBodiesGoOutChunkedOrWithTheirLengthAndNeverBeyondIt) {
    start();
    HttpConnection connection(m_port);
    const auto chunked = connection.send({"GET", "/stream"});
    EXPECT_EQ(chunked.header("Transfer-Encoding"), "chunked");
    EXPECT_EQ(chunked.body, streamed_text());
    const auto sized = connection.send({"GET", "/stream-length", {{"Accept-Encoding", "gzip"}}});
    EXPECT_EQ(sized.header("Content-Length"), std::to_string(streamed_text().size()));
    EXPECT_EQ(sized.header("Content-Encoding"), std::nullopt);
    EXPECT_EQ(sized.body, streamed_text()) << "on the same connection";
    // A body that breaks its framing ends the connection: the client sees a cut-off reply, never
    // a wrong one, and the server goes on.
    for (const char* broken : {"/stream-length-short", "/stream-length-long", "/stream-throw"}) {
        HttpConnection fresh(m_port);
        EXPECT_THROW(fresh.send({"GET", broken}), std::runtime_error) << broken;
    }
    EXPECT_EQ(HttpConnection(m_port).send({"GET", "/stream"}).body, streamed_text());
}

TEST_F(ServerTest, EmptyFilesAreSentWithALengthOfZeroOnAConnectionThatGoesOn) {
    write_file(m_dir / "staticfiles/leer.css", "");
    write_file(m_dir / "media/students/4/leer.jpg", "");
    start();
    HttpConnection connection(m_port);
    // On a connection that stays open the client learns from the length where a reply ends.
    // Without "Content-Length: 0" it would wait for more. The request after the loop uses the same
    // connection and would fail if either empty reply had upset it.
    for (const char* path : {"/static/leer.css", "/media/students/4/leer.jpg"}) {
        const auto reply = connection.send({"GET", path});
        EXPECT_EQ(reply.status, 200) << path;
        EXPECT_EQ(reply.header("Content-Length"), "0") << path;
        EXPECT_EQ(reply.body, "") << path;
    }
    EXPECT_EQ(connection.send({"GET", "/static/app.css"}).body, "body{}");
}

TEST_F(ServerTest, MultipartUploadsSpoolLargeFilesAndRemoveThemAfterTheRequest) {
    start();
    std::string large(3 * 1024 * 1024, '\0');
    // The pattern repeats every 251 bytes, which does not divide the usual power-of-two buffer
    // sizes, so a lost, doubled or swapped block changes the content.
    for (std::size_t i = 0; i < large.size(); ++i)
        large[i] = static_cast<char>(i * 13 % 251);
    // Four parts: a plain field, a small file, a file of 3,145,728 bytes and a file part with no
    // name and no content, which is what browsers send for an empty file input. That last one must
    // not show up as a file.
    test::MultipartBuilder body;
    body.field("titel", "Fotos")
        .file("fotos", "Kern Eva.jpg", "image/jpeg", "small")
        .file("fotos", "gross.bin", "application/octet-stream", large)
        .file("leer", "", "application/octet-stream", "");
    const auto reply = test::http_request(
        m_port, {"POST", "/spool", {{"Content-Type", body.content_type()}}, body.body(), 0});
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body,
              "POST /spool\nform titel=Fotos\nfile fotos/Kern Eva.jpg 5\n"
              "file fotos/gross.bin 3145728\n");
    // Stops the test here if the number is wrong, because the next line reads the second element.
    ASSERT_EQ(m_upload_bytes.size(), 2u);
    EXPECT_EQ(m_upload_bytes[1], large);
    // Just the large file may have been written to disk; the 5-byte one stays in memory.
    ASSERT_EQ(m_spooled.size(), 1u);
    EXPECT_FALSE(fs::exists(m_spooled[0])) << "spool file left behind";
}

TEST_F(ServerTest, AnIdleKeepAliveConnectionHoldsNoWorker) {
    ServerLimits limits;
    limits.keep_alive_timeout = 30s;  // an idle connection holding a worker would block for this
    start(limits);
    // As many idle keep-alive connections as there are workers.
    std::vector<std::unique_ptr<HttpConnection>> idle;
    // The request makes each connection one that has been served and then falls idle, which
    // differs from one that has merely been opened.
    for (int i = 0; i < 4; ++i) {
        idle.push_back(std::make_unique<HttpConnection>(m_port));
        ASSERT_EQ(idle.back()->send({"GET", "/hello"}).status, 200);
    }
    // Four slow handlers fill every worker; a fifth request waits for one of them only.
    const auto started = std::chrono::steady_clock::now();
    std::vector<std::future<int>> slow;
    for (int i = 0; i < 4; ++i) {
        // std::launch::async is needed: with the default policy a call may be put off until get(),
        // and the four requests would not run at the same time.
        slow.push_back(
            std::async(std::launch::async, [&] { return test::http_get(m_port, "/slow").status; }));
    }
    // Waits until all four handlers are running, so the next request really finds no free worker.
    // The 20 s bound keeps the test from hanging if fewer get in; the check of the maximum then
    // fails.
    while (m_in_flight < 4 && std::chrono::steady_clock::now() - started < 20s) {
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_EQ(test::http_get(m_port, "/slow").status, 200);
    const auto waited = std::chrono::steady_clock::now() - started;
    for (auto& request : slow)
        EXPECT_EQ(request.get(), 200);
    // Two rounds of slow handlers take 3 s; waiting for the idle connections would take 30 s.
    EXPECT_LT(waited, 15s) << "requests waited for idle connections";
    // Fewer would mean that idle connections occupy workers, more that the fifth request did not
    // have to wait.
    EXPECT_EQ(m_max_in_flight, 4) << "not exactly as many handlers at once as workers";
    EXPECT_EQ(idle.front()->send({"GET", "/hello"}).status, 200) << "idle connection was dropped";
}

TEST_F(ServerTest, CompressesOnlyWithGzipAndOnlyWhereAllowed) {
    start();
    // An empty accept_encoding stands for sending no such header at all. "gzip;q=0" names gzip but
    // refuses it, so searching the header for the word is not enough.
    const struct {
        const char* path;
        const char* accept_encoding;
        bool gzip;
    } cases[] = {
        {"/big", "gzip, deflate, br, zstd", true},
        {"/big", "br", false},
        {"/big", "", false},
        {"/big", "gzip;q=0, br", false},
        {"/download", "gzip, deflate, br", false},  // compressible = false
        {"/small", "gzip, deflate, br", false},     // not worth it
    };
    for (const auto& test : cases) {
        test::HeaderList headers;
        if (*test.accept_encoding)
            headers.emplace_back("Accept-Encoding", test.accept_encoding);
        const auto reply = test::http_get(m_port, test.path, headers);
        ASSERT_EQ(reply.status, 200);
        const auto encodings = reply.header_values("Content-Encoding");
        EXPECT_EQ(encodings,
                  test.gzip ? std::vector<std::string>{"gzip"} : std::vector<std::string>{})
            << test.path << " " << test.accept_encoding;
        // This path is answered with the echo text, so there is no big_text() to compare.
        if (std::string_view(test.path) == "/small")
            continue;
        EXPECT_EQ(test.gzip ? test::gunzip(reply.body) : reply.body, big_text());
    }
    // A body that is gzip already goes out untouched, with one Content-Encoding.
    const auto pre = test::http_get(m_port, "/pre-gzipped", {{"Accept-Encoding", "gzip, br"}});
    // Comparing the list of all values, not just the first, catches a second Content-Encoding.
    // Unpacking once must then give the plain text.
    EXPECT_EQ(pre.header_values("Content-Encoding"), std::vector<std::string>{"gzip"});
    EXPECT_EQ(test::gunzip(pre.body), big_text());
}

TEST_F(ServerTest, AHandlerFailureIs500AndTheServerGoesOn) {
    start();
    // Each failure is followed by a normal request, and the rounds repeat, to show that an
    // exception ends one request and not the server.
    for (int round = 0; round < 3; ++round) {
        const auto failed = test::http_get(m_port, "/throw");
        EXPECT_EQ(failed.status, 500);
        EXPECT_EQ(failed.body.find("kaputt"), std::string::npos) << "error text leaked";
        // httplib can put the text of an exception into this header, so it is checked along with
        // the body.
        EXPECT_FALSE(failed.header("EXCEPTION_WHAT"));
        EXPECT_EQ(test::http_get(m_port, "/fine").status, 200);
    }
}

TEST_F(ServerTest, HeadAnswersLikeGetWithoutBodyAndRepeatedHeadersSurvive) {
    start();
    // No encoding is asked for in either request, so the length given for HEAD can be compared
    // with the plain body of GET.
    const auto get = test::http_get(m_port, "/big");
    HttpConnection connection(m_port);
    const auto head = connection.send({"HEAD", "/big"});
    EXPECT_EQ(head.status, 200);
    EXPECT_EQ(head.header("Content-Length"), std::to_string(get.body.size()));
    EXPECT_TRUE(head.body.empty());
    // Body bytes sent after the HEAD reply would be read as the start of this one.
    EXPECT_EQ(connection.send({"GET", "/fine"}).status, 200) << "HEAD left bytes on the connection";
    const auto cookies = test::http_get(m_port, "/cookies");
    // Each cookie needs a Set-Cookie header of its own, as they cannot be joined into one line.
    // Setting the second must not replace the first.
    EXPECT_EQ(cookies.header_values("Set-Cookie"),
              (std::vector<std::string>{"a=1; Path=/; HttpOnly; SameSite=Lax",
                                        "b=2; Path=/; HttpOnly; SameSite=Lax"}));
}

TEST_F(ServerTest, OddPathsReachTheHandlerDecoded) {
    start();
    const std::string long_segment(7000, 'a');
    EXPECT_EQ(test::http_get(m_port, "/" + long_segment).body, "GET /" + long_segment + "\n");
    // The handler gets the decoded path: %20 is a space, %0A a real line break and %C3%A4 the
    // letter ä.
    EXPECT_EQ(test::http_get(m_port, "/a%20b/%0A/%C3%A4").body, "GET /a b/\n/ä\n");
    EXPECT_EQ(test::http_request(m_port, {"DELETE", "/x", {}, "", 0}).body, "DELETE /x\n");
    // A POST without any length has no body; it must not wait for the client to close.
    HttpConnection no_length(m_port);
    // Written by hand so that the request carries neither a Content-Length nor a chunked encoding.
    no_length.write_raw("POST /leer HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    EXPECT_EQ(no_length.read_reply().body, "POST /leer\n");
    // Requests that httplib itself refuses still get our plain page.
    HttpConnection garbage(m_port);
    garbage.write_raw("NONSENSE\r\n\r\n");
    const auto refused = garbage.read_reply();
    EXPECT_EQ(refused.status, 400);
    EXPECT_NE(refused.body.find("Ungültige Anfrage (400)"), std::string::npos);
}

TEST_F(ServerTest, StaticAndMediaPathsNeverLeaveTheirFolders) {
    start();
    // The same step upwards is tried plainly, with encoded dots, with encoded slashes and with
    // %5c, a backslash, which separates folders on Windows. Media paths that climb are answered
    // with 400, static ones with 404. A folder itself is a 404 too.
    const struct {
        const char* path;
        int status;
    } cases[] = {
        {"/media/students/4/12-mia.jpg", 200},
        {"/media/../secret_key", 400},
        {"/media/%2e%2e/secret_key", 400},
        {"/media/%2E%2E%2Fsecret_key", 400},
        {"/media/students/..%2f..%2fsecret_key", 400},
        {"/media/students/4/..%5c..%5c..%5csecret_key", 400},
        {"/media/students", 404},
        {"/static/app.css", 200},
        {"/static/../secret_key", 404},
        {"/static/%2e%2e/secret_key", 404},
        {"/static/%2e%2e%2fsecret_key", 404},
    };
    for (const auto& test : cases) {
        const auto reply = test::http_get(m_port, test.path);
        EXPECT_EQ(reply.status, test.status) << test.path;
        // The status alone would not show what was sent. The content of the secret file is in
        // capitals, so the lower-case name in a path cannot match by accident.
        EXPECT_EQ(reply.body.find("SECRET"), std::string::npos) << test.path;
    }
    const auto photo = test::http_get(m_port, "/media/students/4/12-mia.jpg");
    EXPECT_EQ(photo.body, "JPEG-BYTES");
    EXPECT_EQ(photo.header("Content-Type"), "image/jpeg");
    // Sends the server's own date back, so the file counts as unchanged and the reply is a 304
    // without a body.
    const auto again = test::http_get(m_port, "/media/students/4/12-mia.jpg",
                                      {{"If-Modified-Since", *photo.header("Last-Modified")}});
    EXPECT_EQ(again.status, 304);
    EXPECT_TRUE(again.body.empty());
}

TEST(HttpServerPort, BindsLoopbackOnlyOnceAndIsFoundByTheProbes) {
    HttpServer first([](Request&) { return Response::text("eins"); });
    const int port = first.start_in_background(0);
    EXPECT_TRUE(port_in_use(port));
    EXPECT_TRUE(wait_until_reachable(port, 2000ms));
    HttpServer second([](Request&) { return Response::text("zwei"); });
    // The port is taken, so binding must fail loudly instead of sharing it. The request after this
    // shows that the first server still answers and was not disturbed.
    EXPECT_THROW(second.bind(port), std::runtime_error);
    EXPECT_EQ(test::http_get(port, "/").body, "eins");
    first.stop();
    // stop() must have released the port by the time it returns, as the check follows at once.
    EXPECT_FALSE(port_in_use(port));
    const auto started = std::chrono::steady_clock::now();
    // With nobody listening the probe has to keep trying for the whole 600 ms. Giving up at the
    // first refused connection would make it useless for a server that is still starting.
    EXPECT_FALSE(wait_until_reachable(port, 600ms));
    EXPECT_GE(std::chrono::steady_clock::now() - started, 600ms);
}

}  // namespace
}  // namespace pennrix::web
