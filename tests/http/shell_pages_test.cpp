// The shell's own routes over a real server: manifest, media route and static files.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "pages/shell.h"
#include "shell_server.h"
#include "support/test_files.h"
#include "web/files/gzip.h"

namespace pennrix::test {
namespace {

using pennrix::testing::TempDir;
using pennrix::testing::write_file;

// The server exactly as the launcher builds it.
class LauncherServer {
  public:
    // Port 0 lets the operating system pick a free port, and start_in_background returns the one
    // it got, so servers in different tests cannot collide on a fixed number.
    explicit LauncherServer(const config::Settings& settings)
        : m_server(pages::build_application(settings)), m_port(m_server.start_in_background(0)) {}
    // The server is stopped here, while m_server and m_port still exist, and before the test's
    // TempDir goes, because a test declares its folder ahead of its server.
    ~LauncherServer() { m_server.stop(); }
    int port() const { return m_port; }

  private:
    // m_server must stay declared above m_port: members are initialised in declaration order, and
    // the initialiser of m_port already calls into the server.
    web::HttpServer m_server;
    int m_port;
};

TEST(ShellPages, ManifestNamesTheProgramAndItsIcons) {
    TempDir folder;
    LauncherServer server(local_settings(folder.path()));
    auto reply = http_get(server.port(), "/manifest.webmanifest");
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.header("Content-Type"), "application/manifest+json");
    auto manifest = nlohmann::ordered_json::parse(reply.body);
    // ordered_json keeps members in the order they were parsed, where plain json would sort them
    // by key. Parsing and dumping the expected text also drops its line breaks and indentation, so
    // only content and order count.
    auto expected = nlohmann::ordered_json::parse(R"({
        "name": "Pennrix", "short_name": "Pennrix",
        "description": "Kardolin für Lehrerinnen und Lehrer",
        "start_url": "/", "scope": "/", "display": "standalone",
        "background_color": "#f7f9fc", "theme_color": "#0f2e5d",
        "icons": [
          {"src": "/static/grades/brand/pennrix-icon-192.png", "sizes": "192x192",
           "type": "image/png"},
          {"src": "/static/grades/brand/pennrix-icon-512.png", "sizes": "512x512",
           "type": "image/png"}]})");
    EXPECT_EQ(manifest.dump(), expected.dump());  // members and their order
}

TEST(ShellPages, RefusedBodiesGetTheSecurityHeadersAndAreLogged) {
    TempDir folder;
    LauncherServer server(local_settings(folder.path()));
    // The capture starts after the server is up, so anything logged during start-up stays out of
    // the single record expected below.
    LogCapture log;
    HeaderList fields;
    // The loop runs from feld0 to feld1000, which gives 1001 different fields in one form body. A
    // body with that many is answered with 400 and not handed to a page.
    for (int i = 0; i < 1001; ++i)
        fields.emplace_back("feld" + std::to_string(i), "x");
    auto reply = http_post_form(server.port(), "/", fields);
    EXPECT_EQ(reply.status, 400);
    EXPECT_EQ(reply.header("X-Content-Type-Options"), "nosniff");
    EXPECT_EQ(reply.header("Referrer-Policy"), "same-origin");
    const auto records = log.records();
    // ASSERT stops the test here if the count is wrong, because the next lines index records[0].
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].level, web::LogLevel::Warning);
    EXPECT_EQ(records[0].message, "400 POST /");
}

TEST(ShellPages, ManifestAndStaticFilesUnderAScriptNamePrefix) {
    TempDir folder;
    auto settings = local_settings(folder.path());
    // The prefix has to be set in all three values, since local_settings fills static_url and
    // media_url with unprefixed paths. They shape the links the program writes, while its routes
    // keep answering without the prefix, as the requests below show.
    settings.script_name = "/app";
    settings.static_url = "/app/static/";
    settings.media_url = "/app/media/";
    write_file(settings.static_root / "grades/brand/pennrix-icon-192.png", "PNG-BYTES");
    write_file(settings.media_root / "students/4/12-mia.jpg", "JPEG-BYTES");
    LauncherServer server(settings);

    auto manifest = nlohmann::json::parse(http_get(server.port(), "/manifest.webmanifest").body);
    // With script_name "/app" the start page becomes "/app/", while the same manifest without a
    // prefix says "/".
    EXPECT_EQ(manifest["start_url"], "/app/");
    EXPECT_EQ(manifest["scope"], "/app/");
    EXPECT_EQ(manifest["icons"][0]["src"], "/app/static/grades/brand/pennrix-icon-192.png");

    // The proxy strips the prefix, so the program sees "/static/...".
    auto icon = http_get(server.port(), "/static/grades/brand/pennrix-icon-192.png");
    EXPECT_EQ(icon.status, 200);
    EXPECT_EQ(icon.body, "PNG-BYTES");
    EXPECT_EQ(http_get(server.port(), "/media/students/4/12-mia.jpg").body, "JPEG-BYTES");
    // The links in the page go to the browser, which talks to the proxy, so they must carry the
    // prefix that the request itself lacks.
    auto page = http_get(server.port(), "/");
    EXPECT_NE(page.body.find(R"(href="/app/manifest.webmanifest")"), std::string::npos);
    EXPECT_NE(page.body.find(R"(href="/app/static/grades/css/pennrix.css")"), std::string::npos);
}

TEST(ShellPages, MediaRouteServesFilesButNeverOutsideTheMediaFolder) {
    TempDir folder;
    auto settings = local_settings(folder.path());
    // The file lies in the data folder, one level above media_root, so a single step up from the
    // media folder would reach it. It has to exist, or a 404 below would prove nothing.
    write_file(folder.path() / "secret_key", "DO-NOT-SERVE");
    write_file(settings.media_root / "students/4/12-mia.jpg", "JPEG-BYTES");
    LauncherServer server(settings);

    auto photo = http_get(server.port(), "/media/students/4/12-mia.jpg");
    EXPECT_EQ(photo.status, 200);
    EXPECT_EQ(photo.body, "JPEG-BYTES");
    EXPECT_EQ(photo.header("Content-Type"), "image/jpeg");
    EXPECT_EQ(photo.header("X-Frame-Options"), "DENY");
    // A folder is answered like a missing file, so its contents are not listed.
    EXPECT_EQ(http_get(server.port(), "/media/students/4/").status, 404);
    EXPECT_EQ(http_get(server.port(), "/media/students/4/fehlt.jpg").status, 404);
    // The same escape is tried in plain form, with %2e for the dots and with %2f for the slash. In
    // "/media/students/../../secret_key" the first step up only returns to the media folder and
    // the second leaves it.
    for (std::string path :
         {"/media/../secret_key", "/media/%2e%2e/secret_key", "/media/students/../../secret_key",
          "/media/%2E%2E%2Fsecret_key", "/media/..%2fsecret_key"}) {
        auto reply = http_get(server.port(), path);
        // Either status will do, because the request may be refused as malformed or simply not
        // found. The body is checked as well, so that an error page quoting the file would also
        // fail.
        EXPECT_TRUE(reply.status == 400 || reply.status == 404) << path << " " << reply.status;
        EXPECT_EQ(reply.body.find("DO-NOT-SERVE"), std::string::npos) << path;
    }
}

TEST(ShellPages, NoMediaRouteOutsideLocalAndDebugMode) {
    TempDir folder;
    auto settings = local_settings(folder.path());
    // Only local_mode is switched off, and debug keeps its default. The photo does exist on disk,
    // so the 404 comes from the route and not from a missing file.
    settings.local_mode = false;
    write_file(settings.media_root / "a.jpg", "JPEG-BYTES");
    LauncherServer server(settings);
    EXPECT_EQ(http_get(server.port(), "/media/a.jpg").status, 404);
}

TEST(ShellPages, StaticFilesComeGzippedWithoutPageHeaders) {
    TempDir folder;
    auto settings = local_settings(folder.path());
    std::string css(2000, 'a');
    write_file(settings.static_root / "grades/css/pennrix.css", css);
    // The packed copy lies beside the plain one under the same name plus ".gz", and both are in
    // place before the server starts.
    write_file(settings.static_root / "grades/css/pennrix.css.gz", web::gzip_compress(css));
    LauncherServer server(settings);

    auto reply = http_get(server.port(), "/static/grades/css/pennrix.css",
                          {{"Accept-Encoding", "gzip, deflate, br"}});
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.header("Content-Encoding"), "gzip");
    // Unpacking the body and comparing it with the source shows that the Content-Encoding header
    // tells the truth about the bytes sent.
    EXPECT_EQ(gunzip(reply.body), css);
    EXPECT_EQ(reply.header("X-Content-Type-Options"), "nosniff");
    // Of the page headers only nosniff applies to static files. Framing rules and cookies belong
    // to pages, and a reply that sets no cookie can be cached and shared.
    EXPECT_FALSE(reply.header("X-Frame-Options"));
    EXPECT_FALSE(reply.header("Set-Cookie"));
    // Static files skip the host check; a missing one goes on and ends as 404.
    EXPECT_EQ(
        http_get(server.port(), "/static/grades/css/pennrix.css", {{"Host", "evil.com"}}).status,
        200);
    EXPECT_EQ(http_get(server.port(), "/static/grades/fehlt.css").status, 404);
}

TEST(ShellPages, DebugModeServesTheProgramsOwnStaticSources) {
    TempDir folder;
    auto settings = local_settings(folder.path());
    // static_root is an empty folder in the temporary directory here, so the icon can only come
    // from the source tree that program_dir points to.
    settings.debug = true;
    LauncherServer server(settings);
    auto icon = http_get(server.port(), "/static/grades/brand/pennrix-icon-512.png");
    EXPECT_EQ(icon.status, 200);
    // The hex escape ends after 89 because P is not a hex digit. Checking only the start of the
    // PNG signature keeps the test independent of the picture itself.
    EXPECT_TRUE(icon.body.starts_with("\x89PNG"));
}

}  // namespace
}  // namespace pennrix::test
