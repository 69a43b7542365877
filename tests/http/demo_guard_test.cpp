// The demo-mode guard in the real pipeline: maintenance paths and uploads are turned away with
// the info message, everything else passes.
#include <gtest/gtest.h>

#include <atomic>
#include <regex>

#include "shell_server.h"
#include "support/test_files.h"
#include "web/context.h"

namespace pennrix::test {
namespace {

using pennrix::testing::TempDir;
using web::MethodRule;
using web::RequestContext;

const std::string BLOCKED_MESSAGE =
    "Das geht nur in der Mac-App – die Demo zeigt Beispieldaten und wird jede Nacht "
    "zurückgesetzt.";

// Stand-ins for the pages the guard meets besides the real maintenance pages: an upload page
// (uploads) and a plain form page (ordinary posts).
struct GuardedPages {
    std::atomic<int> runs{0};

    void add_to(web::Router& router) {
        auto counted = [this](RequestContext& context) {
            ++runs;
            return context.render("grades/dashboard.html", {{"title", "Seite"}});
        };
        // An upload page of its own (the program's import pages need a class to exist).
        router.add("upload_page", "/hochladen/<int:school_class_id>/", MethodRule::GetShowsPostActs,
                   counted);
        // A form page of its own: GET hands out the form token, POST saves and redirects.
        router.add("plain_form", "/formular/<int:record_id>/", MethodRule::GetShowsPostActs,
                   [this](RequestContext& context) {
                       ++runs;
                       if (context.request().method == "POST")
                           return context.redirect("dashboard");
                       return web::Response::html(R"(<input name="csrf_token" value=")" +
                                                  context.csrf_token() + R"(">)");
                   });
    }
};

class DemoGuardTest : public ::testing::Test {
  protected:
    std::unique_ptr<ShellServer> start(bool demo_mode, std::optional<std::string> prefix = {}) {
        auto settings = local_settings(m_folder.path());
        settings.demo_mode = demo_mode;
        settings.script_name = std::move(prefix);
        return std::make_unique<ShellServer>(
            settings, [this](web::Router& router) { m_pages.add_to(router); });
    }

    // The reply is the guard's: a redirect to the dashboard whose next page shows the message.
    void expect_turned_away(const ShellServer& server, const HttpReply& reply,
                            const std::string& dashboard = "/") {
        EXPECT_EQ(reply.status, 302);
        EXPECT_EQ(reply.header("Location"), dashboard);
        auto shown = server.get("/", {{"Cookie", merge_cookies("", reply)}});
        EXPECT_NE(shown.body.find(R"(data-level="info">)" + BLOCKED_MESSAGE), std::string::npos);
    }

    // The form token of the edit page, and its cookie.
    std::pair<std::string, std::string> form_token(const ShellServer& server) {
        auto reply = server.get("/formular/4/");
        std::smatch match;
        std::regex pattern(R"re(name="csrf_token" value="([A-Za-z0-9]+)")re");
        EXPECT_TRUE(std::regex_search(reply.body, match, pattern));
        return {match[1], merge_cookies("", reply)};
    }

    TempDir m_folder;
    GuardedPages m_pages;
};

TEST_F(DemoGuardTest, MaintenancePathsAreTurnedAwayWhateverTheMethod) {
    auto server = start(true);
    for (const char* path :
         {"/backup/", "/backup/herunterladen/", "/updates/pruefen/", "/updates/installieren/",
          "/updates/fortschritt/", "/updates/fortschritt.json"}) {
        SCOPED_TRACE(path);
        expect_turned_away(*server, server->get(path));
        // No form token needed: the guard answers before the token check.
        expect_turned_away(*server, server->post(path, {{"x", "1"}}));
    }
    // Below the backup page too (restore, data import), and after the slash redirect.
    expect_turned_away(*server, server->post("/backup/wiederherstellen/", {}));
    auto without_slash = server->get("/backup");
    EXPECT_EQ(without_slash.status, 301);
    expect_turned_away(*server, server->get(*without_slash.header("Location")));
    EXPECT_EQ(m_pages.runs, 0);
    // Paths that only look alike pass.
    EXPECT_EQ(server->get("/backups/").status, 404);
    EXPECT_EQ(server->get("/").status, 200);
}

TEST_F(DemoGuardTest, UploadsAreTurnedAwayAndOrdinaryPostsPass) {
    auto server = start(true);
    auto [token, cookies] = form_token(*server);
    m_pages.runs = 0;
    MultipartBuilder upload;
    upload.field("csrf_token", token)
        .file("file", "schueler.csv", "text/csv", "Vorname;Nachname\r\nMia;Muster\r\n");
    auto uploaded = http_request(server->port(),
                                 {"POST",
                                  "/hochladen/1/",
                                  {{"Content-Type", upload.content_type()}, {"Cookie", cookies}},
                                  upload.body()});
    expect_turned_away(*server, uploaded);
    // The content type decides, also for a form without a file.
    MultipartBuilder plain;
    plain.field("csrf_token", token).field("first_name", "Mia");
    expect_turned_away(
        *server,
        http_request(server->port(), {"POST",
                                      "/formular/4/",
                                      {{"Content-Type", plain.content_type()}, {"Cookie", cookies}},
                                      plain.body()}));
    EXPECT_EQ(m_pages.runs, 0);

    // The import page itself and an ordinary post of the edit form reach their handlers.
    EXPECT_EQ(server->get("/hochladen/1/").status, 200);
    auto saved = server->post("/formular/4/", {{"csrf_token", token}, {"first_name", "Mia"}},
                              {{"Cookie", cookies}});
    EXPECT_EQ(saved.status, 302);
    EXPECT_EQ(m_pages.runs, 2);
}

TEST_F(DemoGuardTest, TheRedirectCarriesTheScriptNamePrefix) {
    auto server = start(true, "/app");
    // Behind the proxy the browser asks for "/app/backup/"; the program receives "/backup/".
    expect_turned_away(*server, server->get("/backup/"), "/app/");
    expect_turned_away(*server, server->get("/updates/fortschritt.json"), "/app/");
    EXPECT_EQ(m_pages.runs, 0);
}

TEST_F(DemoGuardTest, WithoutDemoModeEverythingPasses) {
    auto server = start(false);
    EXPECT_EQ(server->get("/backup/").status, 200);
    EXPECT_EQ(server->get("/updates/pruefen/").status, 405);  // reaches its POST-only route
    EXPECT_EQ(server->get("/hochladen/1/").status, 200);
    EXPECT_EQ(m_pages.runs, 1);
}

}  // namespace
}  // namespace pennrix::test
