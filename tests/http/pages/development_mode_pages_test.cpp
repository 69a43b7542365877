// The pages outside local mode (debug on, the grade book on a database server): no maintenance
// pages, no version or update values, no backup offers and no snapshots in a backups folder.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <functional>

#include "db/connection.h"
#include "db/migrations.h"
#include "http/child_process.h"
#include "page_session.h"
#include "support/postgres_test_database.h"
#include "support/test_files.h"

namespace pennrix::test {
namespace {

namespace fs = std::filesystem;

// The mode switches as the development mode sets them. The pages decide by these switches; the
// database under them is the test's own file.
using SettingsChange = std::function<void(config::Settings&)>;
const SettingsChange development_mode = [](config::Settings& settings) {
    settings.local_mode = false;
    settings.debug = true;
};
const SettingsChange local_mode = [](config::Settings&) {};

TEST(DevelopmentModePages, TheFrameOffersNoVersionUpdateOrBackup) {
    struct Case {
        const char* mode;
        const SettingsChange& adjust;
        bool shown;
    };
    const char* const local_only_texts[] = {
        "Version 0.3.2",
        "Eine neue Version ist verfügbar: 99.0.0",
        "Noch keine Sicherung außerhalb dieses Computers",
        "href=\"/backup/\"",
    };
    for (const Case& c :
         {Case{"local", local_mode, true}, Case{"development", development_mode, false}}) {
        PageSession session(c.adjust);
        session.add_year("2026/27", "2026-09-01", true);
        pennrix::testing::write_file(
            session.server().settings().data_dir / "update_status.json",
            R"({"checked_at": "2026-10-06T12:05:09+00:00", "current_version": "0.3.2", )"
            R"("available": true, "latest_version": "99.0.0", "url": "https://example.org/"})");
        const auto dashboard = session.get("/");
        ASSERT_EQ(dashboard.status, 200) << c.mode;
        for (const char* text : local_only_texts)
            EXPECT_EQ(contains(dashboard.body, text), c.shown) << c.mode << ": " << text;
        const auto settings_page = session.get("/einstellungen/");
        EXPECT_EQ(contains(settings_page.body, "backup-settings"), c.shown) << c.mode;
        EXPECT_TRUE(contains(settings_page.body, "Sichtschutz")) << c.mode;
    }
}

TEST(DevelopmentModePages, TheMaintenancePagesAreNotFoundAndDoNothing) {
    PageSession session(development_mode);
    for (const char* path : {"/backup/", "/backup/herunterladen/", "/updates/fortschritt/",
                             "/updates/fortschritt.json"}) {
        EXPECT_EQ(session.get(path).status, 404) << path;
        EXPECT_EQ(session.post(path, {}).status, 404) << path;
    }
    for (const char* path :
         {"/backup/wiederherstellen/", "/backup/datenuebernahme/",
          "/backup/autosicherung/wiederherstellen/", "/backup/passwort/",
          "/einstellungen/sicherung/", "/updates/pruefen/", "/updates/installieren/"}) {
        EXPECT_EQ(session.get(path).status, 405) << path;
        EXPECT_EQ(session.post(path, {{"name", "x"}}).status, 404) << path;
    }
    // No feed was asked, no snapshot or archive written.
    const fs::path folder = session.server().settings().data_dir;
    EXPECT_FALSE(fs::exists(folder / "update_status.json"));
    EXPECT_FALSE(fs::exists(folder / "backups"));
    EXPECT_FALSE(fs::exists(folder / "backup_settings.json"));
    // The export archive is not a backup of the database file and stays.
    EXPECT_EQ(session.get("/reports/export.zip").status, 200);
}

TEST(DevelopmentModePages, ADeletionNeitherTakesNorPromisesASnapshot) {
    PageSession session(development_mode);
    const auto year = session.add_year("2024/25", "2024-09-01");
    const std::string path = "/schuljahre/" + std::to_string(year.id) + "/loeschen/";
    const auto confirmation = session.get(path);
    EXPECT_EQ(confirmation.status, 200);
    EXPECT_TRUE(contains(confirmation.body, "Endgültig löschen"));
    EXPECT_FALSE(contains(confirmation.body, "Sicherung"));

    const auto deleted = session.post(path, {});
    EXPECT_EQ(deleted.status, 302);
    EXPECT_EQ(session.messages_after(deleted),
              std::vector<std::string>{"success: „2024/25“ wurde gelöscht."});
    EXPECT_EQ(session.count("grades_schoolyear"), 0);
    EXPECT_FALSE(fs::exists(session.server().settings().data_dir / "backups"));
}

// The real program on a fresh database of the test run's PostgreSQL server: the start migrates
// the server's database and the pages read from it, with no SQLite file in the program folder.
TEST(DevelopmentModeStart, MigratesTheServerDatabaseAndServesItsGradeBook) {
    using namespace std::chrono_literals;
    if (!pennrix::testing::postgres_tests_enabled())
        GTEST_SKIP() << "needs the PostgreSQL test server";
    const pennrix::testing::PostgresTestDatabase server;
    const int port = pennrix::testing::free_port();
    pennrix::testing::ChildProcess program(PENNRIX_BINARY, {{"PENNRIX_LOCAL_MODE", ""},
                                                            {"TARVEN_DEBUG", "1"},
                                                            {"TARVEN_SECRET_KEY", "k"},
                                                            {"POSTGRES_DB", server.name()},
                                                            {"POSTGRES_USER", server.user()},
                                                            {"POSTGRES_HOST", server.socket_dir()},
                                                            {"PENNRIX_PORT", std::to_string(port)},
                                                            {"PENNRIX_NO_WINDOW", "1"},
                                                            {"PENNRIX_NO_BROWSER", "1"}});
    ASSERT_TRUE(program.wait_for_output("Zum Beenden", 30s));

    const auto database = db::open_connection(db::ServerAddress{
        server.name(), server.user(), std::nullopt, server.socket_dir(), "5432", ""});
    EXPECT_EQ(db::applied_migrations(*database, "grades"), db::carried_migration_names("grades"));
    database->exec(
        "INSERT INTO grades_schoolyear (name, starts_on, ends_on, is_active) VALUES "
        "('2031/32', '2031-09-01', '2032-06-30', true)");
    const auto dashboard = http_get(port, "/");
    EXPECT_EQ(dashboard.status, 200);
    EXPECT_TRUE(contains(dashboard.body, "2031/32"));
    EXPECT_FALSE(contains(dashboard.body, "Version 0.3.2"));
    EXPECT_FALSE(fs::exists(fs::path(PENNRIX_SOURCE_DIR) / "pennrix.sqlite3"));

    program.send_signal(SIGINT);
    const auto result = program.finish(15s);
    EXPECT_EQ(result.exit_status, 0) << result.err;
    EXPECT_TRUE(contains(result.out, "Daten liegen in der PostgreSQL-Datenbank " + server.user() +
                                         "@" + server.socket_dir() + ":5432/" + server.name()))
        << result.out;
}

}  // namespace
}  // namespace pennrix::test
