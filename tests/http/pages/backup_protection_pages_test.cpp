// The pages around automatic and encrypted backups against a real server: the backup settings,
// entering the password after a start, restoring an automatic archive or an encrypted upload,
// the frame's reminder and the privacy screen's plain link.
#include <gtest/gtest.h>

#include <ctime>

#include "db/connection.h"
#include "maintenance/backup/auto_backup.h"
#include "maintenance/backup/backup_settings.h"
#include "page_session.h"

namespace pennrix::test {
namespace {

namespace fs = std::filesystem;
using pennrix::testing::read_file;
using pennrix::testing::TempDir;

constexpr const char* PASSWORD = "Lindenblatt-2026";
constexpr const char* SETTINGS = "/einstellungen/sicherung/";

class BackupProtectionPagesTest : public ::testing::Test {
  protected:
    void SetUp() override { maintenance::forget_backup_password(); }
    void TearDown() override { maintenance::forget_backup_password(); }

    const config::Settings& settings() const { return m_session.server().settings(); }
    // The messages of the page a POST leads to.
    std::vector<std::string> post(const std::string& path, const HeaderList& fields) {
        return m_session.messages_after(m_session.post(path, fields));
    }
    // Through a connection of its own: a restore replaces the file the session's one has open.
    std::string school_year_names() {
        return db::single_text(*db::open_database(settings().database_path),
                               "SELECT coalesce(group_concat(name), '') FROM grades_schoolyear");
    }

    PageSession m_session;
    TempDir m_stick{"pennrix-protect-stick"};
};

TEST_F(BackupProtectionPagesTest, TheSettingsRefuseWhatCannotWorkAndKeepOnlyADerivation) {
    struct Case {
        HeaderList fields;
        const char* message;
    };
    const Case refused[] = {
        {{{"second_folder", "usb-stick"}}, "Bitte den vollständigen Pfad"},
        {{{"second_folder", (m_stick.path() / "fehlt").string()}}, "“ gibt es nicht."},
        {{{"second_folder", settings().media_root.string()}}, "außerhalb des Datenordners"},
        {{{"new_password", "kurz"}, {"new_password_repeat", "kurz"}}, "mindestens 8 Zeichen"},
        {{{"new_password", PASSWORD}, {"new_password_repeat", "anders-2026"}},
         "stimmen nicht überein"},
    };
    for (const Case& c : refused) {
        const auto messages = post(SETTINGS, c.fields);
        ASSERT_EQ(messages.size(), 1u) << c.message;
        EXPECT_TRUE(contains(messages[0], c.message)) << messages[0];
        EXPECT_FALSE(fs::exists(maintenance::backup_settings_path(settings()))) << c.message;
    }

    EXPECT_EQ(post(SETTINGS, {{"second_folder", m_stick.path().string()},
                              {"new_password", PASSWORD},
                              {"new_password_repeat", PASSWORD}}),
              std::vector<std::string>{"success: Sicherungseinstellungen gespeichert."});
    EXPECT_TRUE(contains(m_session.get("/einstellungen/").body, "Bisheriges Sicherungspasswort"));
    const std::string stored = read_file(maintenance::backup_settings_path(settings()));
    EXPECT_FALSE(contains(stored, PASSWORD));
    EXPECT_TRUE(contains(stored, "pbkdf2-sha256"));

    // Changing or removing it needs the current one.
    const auto wrong = post(SETTINGS, {{"second_folder", m_stick.path().string()},
                                       {"current_password", "geraten-1234"},
                                       {"remove_password", "1"}});
    EXPECT_EQ(wrong, std::vector<std::string>{"error: Das bisherige Sicherungspasswort stimmt "
                                              "nicht. Es wurde nichts geändert."});
    EXPECT_TRUE(maintenance::load_backup_settings(settings()).password);
}

TEST_F(BackupProtectionPagesTest, AfterAStartThePasswordIsAskedForBeforeArchivesAreWritten) {
    m_session.add_year("2026/27", "2026-09-01");
    post(SETTINGS, {{"new_password", PASSWORD}, {"new_password_repeat", PASSWORD}});
    maintenance::forget_backup_password();  // as after a new start

    EXPECT_EQ(m_session.get("/backup/herunterladen/").status, 302);
    EXPECT_TRUE(contains(m_session.get("/backup/").body, "noch nicht eingegeben"));
    EXPECT_EQ(post("/backup/passwort/", {{"backup_password", "falsch-falsch"}}),
              std::vector<std::string>{"error: Das Sicherungspasswort stimmt nicht."});
    EXPECT_TRUE(contains(post("/backup/passwort/", {{"backup_password", PASSWORD}}).at(0),
                         "Sicherungspasswort eingegeben."));

    const auto download = m_session.get("/backup/herunterladen/");
    ASSERT_EQ(download.status, 200);
    // An encrypted upload: refused with a wrong password, restored with the right one.
    m_session.add_year("2027/28", "2027-09-01");
    maintenance::forget_backup_password();
    const auto refused =
        m_session.post_file("/backup/wiederherstellen/", {{"backup_password", "falsch-falsch"}},
                            "backup_file", download.body);
    EXPECT_EQ(m_session.messages_after(refused),
              std::vector<std::string>{"error: Wiederherstellung abgebrochen: Das Passwort passt "
                                       "nicht zu diesem Backup. Es wurde nichts verändert."});
    EXPECT_EQ(school_year_names(), "2026/27,2027/28");
    const auto restored = m_session.post_file(
        "/backup/wiederherstellen/", {{"backup_password", PASSWORD}}, "backup_file", download.body);
    EXPECT_EQ(restored.status, 200);
    EXPECT_EQ(school_year_names(), "2026/27");
}

TEST_F(BackupProtectionPagesTest, AnAutomaticArchiveIsListedAndRestoredByItsNameOnly) {
    m_session.add_year("2026/27", "2026-09-01");
    const auto archive = maintenance::run_auto_backup(settings(), true, std::time(nullptr));
    ASSERT_TRUE(archive);
    const std::string name = archive->filename().string();
    EXPECT_TRUE(contains(m_session.get("/backup/").body, "<td>" + name + "</td>"));

    m_session.add_year("2027/28", "2027-09-01");
    for (const std::string& unknown : {std::string("../pennrix.sqlite3"), name + ".x"}) {
        EXPECT_EQ(
            post("/backup/autosicherung/wiederherstellen/", {{"name", unknown}}),
            std::vector<std::string>{"error: Diese automatische Sicherung gibt es nicht (mehr)."});
    }
    EXPECT_EQ(school_year_names(), "2026/27,2027/28");
    const auto restored =
        m_session.post("/backup/autosicherung/wiederherstellen/", {{"name", name}});
    EXPECT_EQ(restored.status, 200);
    EXPECT_TRUE(contains(restored.body, "Wiederherstellung abgeschlossen"));
    EXPECT_EQ(school_year_names(), "2026/27");
}

TEST_F(BackupProtectionPagesTest, TheFrameRemindsUntilAnArchiveLeavesTheDataFolder) {
    EXPECT_FALSE(contains(m_session.get("/").body, "notice-backup")) << "an empty book";
    m_session.add_year("2026/27", "2026-09-01");
    EXPECT_TRUE(
        contains(m_session.get("/").body, "Noch keine Sicherung außerhalb dieses Computers"));
    ASSERT_EQ(m_session.get("/backup/herunterladen/").status, 200);
    EXPECT_FALSE(contains(m_session.get("/").body, "notice-backup"));
    maintenance::record_outside_backup(settings(), std::time(nullptr) - 9 * 24 * 60 * 60);
    const auto reminded = m_session.get("/").body;
    EXPECT_TRUE(contains(reminded,
                         "<a href=\"/backup/\">Letzte Sicherung außerhalb dieses Computers: "
                         "vor 9 Tagen</a>"));
}

TEST_F(BackupProtectionPagesTest, ThePrivacyLinkSetsTheSessionAndReturnsOnlyToLocalPaths) {
    struct Case {
        const char* query;
        const char* location;
    };
    const Case cases[] = {
        {"?an=1&weiter=/einstellungen/", "/einstellungen/"},
        {"?an=1&weiter=//example.org/", "/"},
        {"?an=1&weiter=https://example.org/", "/"},
        {"?an=1&weiter=/%0d%0aSet-Cookie:x", "/"},
    };
    for (const Case& c : cases) {
        const auto reply = m_session.get(std::string("/sichtschutz/") + c.query);
        EXPECT_EQ(reply.status, 302) << c.query;
        EXPECT_EQ(reply.header("Location"), c.location) << c.query;
    }
    EXPECT_TRUE(contains(m_session.get("/").body, "<body class=\"privacy-on\">"));
    EXPECT_EQ(m_session.get("/sichtschutz/?an=0&js=1").status, 204);
    EXPECT_FALSE(contains(m_session.get("/").body, "privacy-on"));
}

TEST(BackupProtectionDemo, APublicDemoOffersNoBackupSettingsAndNoReminder) {
    TempDir folder{"pennrix-protect-demo"};
    auto demo = local_settings(folder.path());
    demo.demo_mode = true;
    const ShellServer server(demo);
    db::open_database(demo.database_path)
        ->exec(
            "INSERT INTO grades_schoolyear (name, starts_on, ends_on, is_active) VALUES "
            "('2026/27', '2026-09-01', '2027-06-30', 1)");
    const auto settings_page = server.get("/einstellungen/");
    EXPECT_EQ(settings_page.status, 200);
    EXPECT_FALSE(contains(settings_page.body, "backup-settings"));
    EXPECT_FALSE(contains(settings_page.body, "notice-backup"));
    EXPECT_TRUE(contains(settings_page.body, "Sichtschutz")) << "the privacy screen stays";
}

}  // namespace
}  // namespace pennrix::test
