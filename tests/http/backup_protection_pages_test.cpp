// The pages around automatic and encrypted backups against a real server: the backup settings,
// entering the password after a start, restoring an automatic archive or an encrypted upload,
// the frame's reminder and the privacy screen's plain link.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <regex>

#include "db/connection.h"
#include "maintenance/backup/auto_backup.h"
#include "maintenance/backup/backup_settings.h"
#include "shell_server.h"
#include "support/test_files.h"

#include <SQLiteCpp/Database.h>

namespace pennrix::test {
namespace {

namespace fs = std::filesystem;
using pennrix::testing::read_file;
using pennrix::testing::TempDir;

constexpr const char* PASSWORD = "Lindenblatt-2026";

class BackupProtectionPagesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("TMPDIR", m_tmp.path().c_str(), 1);
        maintenance::forget_backup_password();
        m_settings = local_settings(m_data.path());
        m_server = std::make_unique<ShellServer>(m_settings);
        page("/einstellungen/");
    }
    void TearDown() override {
        m_server.reset();
        maintenance::forget_backup_password();
        unsetenv("TMPDIR");
    }

    HttpReply page(const std::string& path) {
        auto reply = m_server->get(path, {{"Cookie", m_cookies}});
        m_cookies = merge_cookies(m_cookies, reply);
        std::smatch match;
        if (std::regex_search(reply.body, match,
                              std::regex(R"re(name="csrf_token" value="([A-Za-z0-9]+)")re")))
            m_token = match[1];
        return reply;
    }
    // Posts the fields and gives the page the redirect leads to.
    HttpReply post(const std::string& path, HeaderList fields) {
        fields.emplace_back("csrf_token", m_token);
        auto reply = m_server->post(path, fields, {{"Cookie", m_cookies}});
        m_cookies = merge_cookies(m_cookies, reply);
        if (reply.status != 302)
            return reply;
        return page(reply.header("Location").value_or("/"));
    }
    HttpReply post_file(const std::string& path, const std::string& content,
                        const std::string& password) {
        MultipartBuilder body;
        body.field("csrf_token", m_token)
            .field("backup_password", password)
            .file("backup_file", "backup.zip", "application/zip", content);
        auto reply = http_request(m_server->port(),
                                  {"POST",
                                   path,
                                   {{"Cookie", m_cookies}, {"Content-Type", body.content_type()}},
                                   body.body()});
        m_cookies = merge_cookies(m_cookies, reply);
        return reply;
    }
    void set_password() {
        const auto reply = post(
            "/einstellungen/sicherung/",
            {{"second_folder", ""}, {"new_password", PASSWORD}, {"new_password_repeat", PASSWORD}});
        ASSERT_NE(reply.body.find("Sicherungseinstellungen gespeichert."), std::string::npos);
    }
    void add_school_year(const std::string& name) {
        auto database = db::open_database(m_settings.database_path);
        SQLite::Statement insert(*database,
                                 "INSERT INTO grades_schoolyear (name, starts_on, ends_on, "
                                 "is_active) VALUES (?, '2026-09-01', '2027-06-30', 0)");
        insert.bind(1, name);
        insert.exec();
    }
    std::string school_year_names() {
        auto database = db::open_database(m_settings.database_path);
        return database
            ->execAndGet("SELECT coalesce(group_concat(name), '') FROM grades_schoolyear")
            .getString();
    }

    TempDir m_tmp{"pennrix-protect-tmp"};
    TempDir m_data{"pennrix-protect-data"};
    TempDir m_stick{"pennrix-protect-stick"};
    config::Settings m_settings;
    std::unique_ptr<ShellServer> m_server;
    std::string m_cookies;
    std::string m_token;
};

TEST_F(BackupProtectionPagesTest, TheSettingsRefuseWhatCannotWorkAndKeepOnlyADerivation) {
    struct Case {
        HeaderList fields;
        const char* message;
    };
    const Case refused[] = {
        {{{"second_folder", "usb-stick"}}, "Bitte den vollständigen Pfad"},
        {{{"second_folder", (m_stick.path() / "fehlt").string()}}, "“ gibt es nicht."},
        {{{"second_folder", (m_data.path() / "media").string()}}, "außerhalb des Datenordners"},
        {{{"new_password", "kurz"}, {"new_password_repeat", "kurz"}}, "mindestens 8 Zeichen"},
        {{{"new_password", PASSWORD}, {"new_password_repeat", "anders-2026"}},
         "stimmen nicht überein"},
    };
    for (const Case& c : refused) {
        const auto reply = post("/einstellungen/sicherung/", c.fields);
        EXPECT_NE(reply.body.find(c.message), std::string::npos) << c.message;
        EXPECT_FALSE(fs::exists(maintenance::backup_settings_path(m_settings))) << c.message;
    }

    const auto saved =
        post("/einstellungen/sicherung/", {{"second_folder", m_stick.path().string()},
                                           {"new_password", PASSWORD},
                                           {"new_password_repeat", PASSWORD}});
    EXPECT_NE(saved.body.find("Sicherungseinstellungen gespeichert."), std::string::npos);
    EXPECT_NE(saved.body.find("Bisheriges Sicherungspasswort"), std::string::npos);
    const std::string stored = read_file(maintenance::backup_settings_path(m_settings));
    EXPECT_EQ(stored.find(PASSWORD), std::string::npos);
    EXPECT_NE(stored.find("pbkdf2-sha256"), std::string::npos);

    // Changing or removing it needs the current one.
    const auto wrong =
        post("/einstellungen/sicherung/", {{"second_folder", m_stick.path().string()},
                                           {"current_password", "geraten-1234"},
                                           {"remove_password", "1"}});
    EXPECT_NE(wrong.body.find("Das bisherige Sicherungspasswort stimmt nicht."), std::string::npos);
    EXPECT_TRUE(maintenance::load_backup_settings(m_settings).password);
}

TEST_F(BackupProtectionPagesTest, AfterAStartThePasswordIsAskedForBeforeArchivesAreWritten) {
    add_school_year("2026/27");
    set_password();
    maintenance::forget_backup_password();  // as after a new start

    auto reply = page("/backup/herunterladen/");
    EXPECT_EQ(reply.status, 302);
    EXPECT_NE(page("/backup/").body.find("noch nicht eingegeben"), std::string::npos);
    EXPECT_NE(post("/backup/passwort/", {{"backup_password", "falsch-falsch"}})
                  .body.find("Das Sicherungspasswort stimmt nicht."),
              std::string::npos);
    EXPECT_NE(post("/backup/passwort/", {{"backup_password", PASSWORD}})
                  .body.find("Sicherungspasswort eingegeben."),
              std::string::npos);

    const auto download = page("/backup/herunterladen/");
    ASSERT_EQ(download.status, 200);
    // An encrypted upload: refused with a wrong password, restored with the right one.
    add_school_year("2027/28");
    maintenance::forget_backup_password();
    EXPECT_EQ(post_file("/backup/wiederherstellen/", download.body, "falsch-falsch").status, 302);
    EXPECT_NE(page("/backup/").body.find("Das Passwort passt nicht zu diesem Backup."),
              std::string::npos);
    EXPECT_EQ(school_year_names(), "2026/27,2027/28");
    const auto restored = post_file("/backup/wiederherstellen/", download.body, PASSWORD);
    EXPECT_EQ(restored.status, 200);
    EXPECT_EQ(school_year_names(), "2026/27");
}

TEST_F(BackupProtectionPagesTest, AnAutomaticArchiveIsListedAndRestoredByItsNameOnly) {
    add_school_year("2026/27");
    const auto archive = maintenance::run_auto_backup(m_settings, true, std::time(nullptr));
    ASSERT_TRUE(archive);
    const std::string name = archive->filename().string();
    EXPECT_NE(page("/backup/").body.find("<td>" + name + "</td>"), std::string::npos);

    add_school_year("2027/28");
    for (const std::string& unknown : {std::string("../pennrix.sqlite3"), name + ".x"}) {
        const auto refused = post("/backup/autosicherung/wiederherstellen/", {{"name", unknown}});
        EXPECT_NE(refused.body.find("Diese automatische Sicherung gibt es nicht (mehr)."),
                  std::string::npos);
    }
    EXPECT_EQ(school_year_names(), "2026/27,2027/28");
    const auto restored = post("/backup/autosicherung/wiederherstellen/", {{"name", name}});
    EXPECT_EQ(restored.status, 200);
    EXPECT_NE(restored.body.find("Wiederherstellung abgeschlossen"), std::string::npos);
    EXPECT_EQ(school_year_names(), "2026/27");
}

TEST_F(BackupProtectionPagesTest, TheFrameRemindsUntilAnArchiveLeavesTheDataFolder) {
    EXPECT_EQ(page("/").body.find("notice-backup"), std::string::npos) << "an empty book";
    add_school_year("2026/27");
    EXPECT_NE(page("/").body.find("Noch keine Sicherung außerhalb dieses Computers"),
              std::string::npos);
    ASSERT_EQ(page("/backup/herunterladen/").status, 200);
    EXPECT_EQ(page("/").body.find("notice-backup"), std::string::npos);
    maintenance::record_outside_backup(m_settings, std::time(nullptr) - 9 * 24 * 60 * 60);
    const auto reminded = page("/");
    EXPECT_NE(reminded.body.find("Letzte Sicherung außerhalb dieses Computers: vor 9 Tagen"),
              std::string::npos);
    EXPECT_NE(reminded.body.find("<a href=\"/backup/\">Letzte Sicherung"), std::string::npos);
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
        const auto reply =
            m_server->get(std::string("/sichtschutz/") + c.query, {{"Cookie", m_cookies}});
        m_cookies = merge_cookies(m_cookies, reply);
        EXPECT_EQ(reply.status, 302) << c.query;
        EXPECT_EQ(reply.header("Location"), c.location) << c.query;
    }
    EXPECT_NE(page("/").body.find("<body class=\"privacy-on\">"), std::string::npos);
    EXPECT_EQ(m_server->get("/sichtschutz/?an=0&js=1", {{"Cookie", m_cookies}}).status, 204);
    EXPECT_EQ(page("/").body.find("privacy-on"), std::string::npos);
}

}  // namespace
}  // namespace pennrix::test
