// The maintenance pages against a real server: backup download, restore, update check and the
// install refusal of a program that is no installed bundle.
#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <regex>
#include <thread>

#include "db/connection.h"
#include "shell_server.h"
#include "support/test_files.h"


namespace pennrix::test {
namespace {

namespace fs = std::filesystem;
using pennrix::testing::read_file;
using pennrix::testing::TempDir;
using pennrix::testing::write_file;

class MaintenancePagesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Has to be set before the server is made, so that its work folders land in m_tmp, where
        // work_folder_left() looks for them.
        setenv("TMPDIR", m_tmp.path().c_str(), 1);
        m_settings = local_settings(m_data.path());
        // The feed below has an http address instead of https, so this must be on for the update
        // checks to reach it.
        m_settings.allow_insecure_update_urls = true;
        // The body is read when a request arrives, so a test changes the feed's answer by
        // assigning m_feed_body before its next update check.
        m_feed.Get("/latest.json", [this](const httplib::Request&, httplib::Response& response) {
            response.set_content(m_feed_body, "application/json");
        });
        // Binding first makes the free port known before the thread starts, and the feed address
        // in the settings needs it before the server is built.
        const int port = m_feed.bind_to_any_port("127.0.0.1");
        m_feed_thread = std::thread([this] { m_feed.listen_after_bind(); });
        m_settings.update_feed_url = "http://127.0.0.1:" + std::to_string(port) + "/latest.json";
        m_server = std::make_unique<ShellServer>(m_settings);
        page();  // picks up the form token and the session
    }
    void TearDown() override {
        // The server goes first, while the feed can still answer it. The feed must be stopped
        // before the join, since its listening call does not return until then. A thread still
        // joinable when the fixture is destroyed would end the whole test program.
        m_server.reset();
        m_feed.stop();
        m_feed_thread.join();
        // Later tests in this process must not inherit a path whose folder is removed with the
        // fixture.
        unsetenv("TMPDIR");
    }

    // GET a page with the cookies so far; remembers the form token of its forms.
    HttpReply page(const std::string& path = "/backup/") {
        auto reply = m_server->get(path, {{"Cookie", m_cookies}});
        m_cookies = merge_cookies(m_cookies, reply);
        std::smatch match;
        if (std::regex_search(reply.body, match,
                              std::regex(R"re(name="csrf_token" value="([A-Za-z0-9]+)")re")))
            m_token = match[1];
        return reply;
    }
    HttpReply post(const std::string& path) {
        auto reply = m_server->post(path, {{"csrf_token", m_token}}, {{"Cookie", m_cookies}});
        m_cookies = merge_cookies(m_cookies, reply);
        return reply;
    }
    HttpReply post_file(const std::string& path, const std::string& field,
                        const std::string& file_name, const std::string& content) {
        MultipartBuilder body;
        body.field("csrf_token", m_token).file(field, file_name, "application/zip", content);
        auto reply = http_request(m_server->port(),
                                  {"POST",
                                   path,
                                   {{"Cookie", m_cookies}, {"Content-Type", body.content_type()}},
                                   body.body()});
        m_cookies = merge_cookies(m_cookies, reply);
        return reply;
    }
    bool work_folder_left() const {
        for (const auto& entry : fs::directory_iterator(m_tmp.path())) {
            if (entry.path().filename().string().starts_with("pennrix-"))
                return true;
        }
        return false;
    }
    std::string school_year_names() {
        auto database = db::open_database(m_settings.database_path);
        auto query = database->prepare("SELECT group_concat(name) FROM grades_schoolyear");
        query->step();
        return std::string(query->text(0));
    }
    void add_school_year(const std::string& name) {
        auto database = db::open_database(m_settings.database_path);
        auto insert = database->prepare(
            "INSERT INTO grades_schoolyear (name, starts_on, ends_on, "
            "is_active) VALUES (?, '2026-09-01', '2027-06-30', 0)");
        insert->bind(1, name);
        insert->exec();
    }

    TempDir m_tmp{"pennrix-pages-tmp"};
    TempDir m_data{"pennrix-pages-data"};
    config::Settings m_settings;
    std::unique_ptr<ShellServer> m_server;
    httplib::Server m_feed;
    std::thread m_feed_thread;
    std::string m_feed_body = "{}";
    std::string m_cookies;
    std::string m_token;
};

TEST_F(MaintenancePagesTest, ADownloadedBackupRestoresTheSavedState) {
    add_school_year("2026/27");
    write_file(m_settings.media_root / "students/1/foto.jpg", "JPEG");

    const auto download = page("/backup/herunterladen/");
    ASSERT_EQ(download.status, 200);
    EXPECT_EQ(download.header("Content-Type"), "application/zip");
    EXPECT_TRUE(std::regex_match(
        download.header("Content-Disposition").value_or(""),
        std::regex(
            R"(attachment; filename="Pennrix-Backup-\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d\.zip")")));
    EXPECT_EQ(download.header("Content-Length"), std::to_string(download.body.size()));
    // ZIP archives begin with these two letters.
    EXPECT_EQ(download.body.substr(0, 2), "PK");
    EXPECT_FALSE(work_folder_left());

    // Changes both halves of the saved state after the backup. The restore then has to remove the
    // extra year from the database and bring back the deleted photo file.
    add_school_year("2027/28");
    fs::remove_all(m_settings.media_root / "students");
    const auto restored =
        post_file("/backup/wiederherstellen/", "backup_file", "Pennrix-Backup.zip", download.body);
    ASSERT_EQ(restored.status, 200);
    EXPECT_NE(restored.body.find("Wiederherstellung abgeschlossen"), std::string::npos);
    EXPECT_NE(restored.body.find("vor-wiederherstellung-"), std::string::npos);
    EXPECT_EQ(school_year_names(), "2026/27");
    EXPECT_EQ(read_file(m_settings.media_root / "students/1/foto.jpg"), "JPEG");
    EXPECT_FALSE(work_folder_left());

    // The safety folder shows in the list, and the restored program goes on working.
    const auto listed = page();
    EXPECT_EQ(listed.status, 200);
    // The table cell tag ties the match to the list of backups, not to a message that mentions the
    // folder.
    EXPECT_NE(listed.body.find("<td>vor-wiederherstellung-"), std::string::npos);
}

TEST_F(MaintenancePagesTest, RefusedRestoresSayWhyAndChangeNothing) {
    add_school_year("2026/27");
    // Posts the form without a file part. Unlike a successful restore, which answers 200 with its
    // own page, a refusal redirects and leaves its reason for the next page.
    auto reply = post("/backup/wiederherstellen/");
    EXPECT_EQ(reply.status, 302);
    EXPECT_EQ(reply.header("Location"), "/backup/");
    EXPECT_NE(page().body.find("Bitte zuerst eine Backup-Datei auswählen."), std::string::npos);

    reply = post_file("/backup/wiederherstellen/", "backup_file", "backup.zip", "nur Text");
    EXPECT_EQ(reply.status, 302);
    EXPECT_NE(page().body.find("Wiederherstellung abgebrochen: Die Datei ist kein "
                               "Pennrix-Backup (kein ZIP-Archiv)."),
              std::string::npos);
    EXPECT_EQ(school_year_names(), "2026/27");
    // Restoring changes data, so the route answers no GET. The call bypasses page() and leaves the
    // remembered cookies and token alone.
    EXPECT_EQ(m_server->get("/backup/wiederherstellen/").status, 405);
}

TEST_F(MaintenancePagesTest, TheDataImportIsOfferedOnlyForAnEmptyGradeBook) {
    EXPECT_NE(page().body.find("Daten übernehmen"), std::string::npos);
    post("/backup/datenuebernahme/");
    EXPECT_NE(page().body.find("Bitte zuerst die Export-Datei auswählen."), std::string::npos);
    // Without a file the import stops before it takes its snapshot, so not even the backups folder
    // exists yet.
    EXPECT_FALSE(fs::exists(m_settings.backups_dir_path()));

    // One school year is enough for the grade book to count as filled. The import is then posted
    // although the page no longer offers it.
    add_school_year("2026/27");
    auto reply = post_file("/backup/datenuebernahme/", "export_file", "export.zip", "kein ZIP");
    EXPECT_EQ(reply.header("Location"), "/backup/");
    const auto shown = page();
    // Checked up to the colon, so the test leaves open which reason is given: the grade book is
    // filled and the file is no ZIP.
    EXPECT_NE(shown.body.find("Datenübernahme abgebrochen: "), std::string::npos);
    EXPECT_EQ(shown.body.find("Daten übernehmen"), std::string::npos);
    // The refused attempt still left its snapshot.
    bool snapshot = false;
    for (const auto& entry : fs::directory_iterator(m_settings.backups_dir_path()))
        snapshot |= entry.path().filename().string().starts_with("vor-datenuebernahme-");
    EXPECT_TRUE(snapshot);
    EXPECT_EQ(m_server->get("/backup/datenuebernahme/").status, 405);
}

TEST_F(MaintenancePagesTest, TheUpdateCheckReportsWhatItFound) {
    // Newer than the running 0.3.2, and complete with package, checksum and signature. The page
    // still offers just the manual download, because this program is not the installed app.
    m_feed_body = R"({"version": "9.0.0", "url": "https://example.org/Pennrix.dmg",
                      "package_url": "https://example.org/Pennrix.zip", "sha256": "AB",
                      "signature": "x"})";
    auto reply = post("/updates/pruefen/");
    EXPECT_EQ(reply.header("Location"), "/backup/");
    auto shown = page();
    EXPECT_NE(shown.body.find("Version 9.0.0 ist verfügbar – Download unten."), std::string::npos);
    EXPECT_NE(shown.body.find(R"(href="https://example.org/Pennrix.dmg">Update herunterladen)"),
              std::string::npos);
    EXPECT_NE(shown.body.find("Automatische Updates gibt es nur in der installierten Mac-App."),
              std::string::npos);

    // A program started from its build folder never installs.
    reply = post("/updates/installieren/");
    EXPECT_EQ(reply.header("Location"), "/backup/");
    EXPECT_NE(page().body.find("Update nicht installiert: Automatische Updates gibt es nur in der "
                               "installierten Mac-App."),
              std::string::npos);
    // The idle phase shows that the refused install set nothing going.
    const auto progress = nlohmann::json::parse(page("/updates/fortschritt.json").body);
    EXPECT_EQ(progress["phase"], "idle");
    EXPECT_EQ(progress["current_version"], "0.3.2");

    // The same version as the running one counts as up to date.
    m_feed_body = R"({"version": "0.3.2", "url": "https://example.org/Pennrix.dmg"})";
    post("/updates/pruefen/");
    EXPECT_NE(page().body.find("Pennrix ist auf dem neuesten Stand."), std::string::npos);
    // The feed answers, but not with JSON. The user gets the message for being offline, so an
    // unreadable answer is treated like an unreachable feed.
    m_feed_body = "kaputt";
    post("/updates/pruefen/");
    EXPECT_NE(page().body.find("Update-Prüfung nicht möglich (vermutlich offline). Die App "
                               "funktioniert normal weiter."),
              std::string::npos);
}

TEST_F(MaintenancePagesTest, TheProgressPageHasABarAndAsksTheJsonRoute) {
    const auto shown = page("/updates/fortschritt/");
    EXPECT_EQ(shown.status, 200);
    EXPECT_NE(shown.body.find(R"(role="progressbar")"), std::string::npos);
    EXPECT_NE(shown.body.find(R"(data-progress-url="/updates/fortschritt.json")"),
              std::string::npos);
}

// Builds its own server instead of using the fixture, whose SetUp loads /backup/ and needs local
// mode.
TEST(MaintenancePages, OnlyTheLocalProgramHasThem) {
    TempDir folder;
    auto settings = local_settings(folder.path());
    settings.local_mode = false;
    ShellServer server(settings);
    for (const char* path : {"/backup/", "/backup/herunterladen/", "/updates/fortschritt/",
                             "/updates/fortschritt.json"})
        EXPECT_EQ(server.get(path).status, 404) << path;
    // Checked apart from the paths above: a GET on this post route gives 405 here just as it does
    // in local mode, not 404.
    EXPECT_EQ(server.get("/backup/wiederherstellen/").status, 405);
}

}  // namespace
}  // namespace pennrix::test
