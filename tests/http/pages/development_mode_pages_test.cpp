// The pages outside local mode (debug on, the grade book on a database server): no maintenance
// pages, no version or update values, no backup offers and no snapshots in a backups folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "page_session.h"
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

}  // namespace
}  // namespace pennrix::test
