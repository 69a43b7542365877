#include <zip.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "backup_fixture.h"
#include "core/zip_archive.h"
#include "db/sqlite_engine.h"
#include "maintenance/backup/backup_archive.h"
#include "maintenance/backup/backup_error.h"
#include "maintenance/backup/backup_list.h"
#include "maintenance/backup/restore.h"

namespace pennrix::maintenance {
namespace {

namespace fs = std::filesystem;
using testing::DataFolderTest;
using testing::read_file;
using testing::write_file;

// An archive with the given members; a member whose content starts with "->" is stored as a
// symbolic link to the rest.
void write_zip(const fs::path& path,
               const std::vector<std::pair<std::string, std::string>>& members) {
    int code = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    // ASSERT macros return from the enclosing function, which is why this helper is void. They end
    // only the helper, not the test that called it.
    ASSERT_NE(archive, nullptr);
    for (const auto& [name, content] : members) {
        // The last argument 0 leaves the buffer with the caller. libzip reads it only when the
        // archive is closed, so the strings in `members` must live until then.
        zip_source_t* source = zip_source_buffer(archive, content.data(), content.size(), 0);
        const auto index = zip_file_add(archive, name.c_str(), source, 0);
        ASSERT_GE(index, 0) << name;
        // On Unix the upper 16 bits of the external attributes hold the file mode; 0120777 marks a
        // symbolic link with full permissions. libzip would otherwise add the entry as an ordinary
        // file.
        if (content.rfind("->", 0) == 0)
            zip_file_set_external_attributes(archive, index, 0, ZIP_OPSYS_UNIX, 0120777u << 16);
    }
    // The file is written here, so errors in reading a source or writing the archive show up only
    // in this result.
    ASSERT_EQ(zip_close(archive), 0);
}

std::vector<std::string> member_names(const fs::path& archive) {
    std::vector<std::string> names;
    const core::ZipReader reader(archive);
    // Keeps the order of the archive, since the tests compare the order as well as the names.
    for (const auto& member : reader.members())
        names.push_back(member.name);
    return names;
}

class BackupTest : public DataFolderTest {
  protected:
    void SetUp() override {
        // Has to run first: it sets the paths in m_settings that all lines below use.
        DataFolderTest::SetUp();
        make_database(m_settings.database_path, "live");
        // b.jpg is written before a.jpg on purpose, so that an archive listing files in order of
        // creation would not match the expected path order.
        write_file(m_settings.media_root / "students/4/b.jpg", "photo b");
        write_file(m_settings.media_root / "students/4/a.jpg", "photo a");
        write_file(m_settings.media_root / "z.txt", "z");
        // An empty folder has no member in the archive, but it must survive when the old media
        // folder is set aside.
        fs::create_directories(m_settings.media_root / "empty");
        // Stands for a file that neither enters a backup nor gets replaced by a restore.
        write_file(m_settings.data_dir / "secret_key", "geheim");
    }

    // A valid backup of a grade book with the school year `marker` and the given media files.
    fs::path pennrix_backup(const std::string& marker,
                            const std::vector<std::pair<std::string, std::string>>& media) {
        // The source folder lasts only until this function returns. That is enough, because the
        // database is read into memory and written to the archive before then.
        pennrix::testing::TempDir source{"pennrix-source"};
        make_database(source.path() / "db.sqlite3", marker);
        // The info file and the foreign key are extra members. A restore has to accept them and
        // still leave them out of the data folder.
        std::vector<std::pair<std::string, std::string>> members{
            {"backup-info.json", "{}"},
            {"pennrix.sqlite3", read_file(source.path() / "db.sqlite3")},
            {"secret_key", "fremder Schlüssel"}};
        members.insert(members.end(), media.begin(), media.end());
        const fs::path path = m_uploads.path() / (marker + ".zip");
        write_zip(path, members);
        return path;
    }

    fs::path restore(const fs::path& upload, std::function<void(RestoreStep)> before = {}) {
        RestoreHooks hooks;
        // The restore names the destination and the hook puts the upload there. The path is
        // captured by value, so the hook does not depend on the caller's variable.
        hooks.write_upload = [upload](const fs::path& to) { fs::copy_file(upload, to); };
        hooks.before_step = std::move(before);
        return restore_backup(m_settings, hooks);
    }

    std::string restore_error(const fs::path& upload,
                              std::function<void(RestoreStep)> before = {}) {
        // Catches only BackupError, so any other exception escaping the restore fails the test. A
        // restore that succeeds returns a text of its own, which then shows up in the failed
        // comparison.
        try {
            restore(upload, std::move(before));
        } catch (const BackupError& error) {
            return error.what();
        }
        return "(kein Fehler)";
    }

    // Archives are kept apart from the data folder. Names of helper folders must not begin with
    // "pennrix-backup-" or "pennrix-restore-", since no_work_folder_left treats those as
    // leftovers.
    pennrix::testing::TempDir m_uploads{"pennrix-uploads"};
};

TEST_F(BackupTest, ArchiveHoldsInfoDatabaseAndMediaInPathOrderAndNothingElse) {
    const fs::path archive = create_backup_zip(m_settings);
    const fs::path folder = archive.parent_path();
    EXPECT_EQ(folder.parent_path(), m_tmp.path());
    EXPECT_EQ(folder.filename().string().rfind("pennrix-backup-", 0), 0u);
    EXPECT_EQ(archive.filename().string().rfind("Pennrix-Backup-", 0), 0u);
    EXPECT_EQ(archive.extension(), ".zip");
    // The database copy is gone; only the archive is left for the caller.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);

    EXPECT_EQ(
        member_names(archive),
        (std::vector<std::string>{"backup-info.json", "pennrix.sqlite3", "media/students/4/a.jpg",
                                  "media/students/4/b.jpg", "media/z.txt"}));
    core::ZipReader reader(archive);
    fs::create_directories(m_uploads.path() / "out");
    core::extract_all_safely(reader, m_uploads.path() / "out", core::ExtractedModes::Stored);
    const std::string info = read_file(m_uploads.path() / "out/backup-info.json");
    EXPECT_EQ(info.rfind("{\n \"format\": 1,\n \"app\": \"Pennrix\",\n \"app_version\": \"", 0), 0u)
        << info;
    const auto created = nlohmann::json::parse(info)["created_at"].get<std::string>();
    EXPECT_EQ(created.size(), 19u);
    EXPECT_EQ(created[10], 'T');
    EXPECT_EQ(marker_of(m_uploads.path() / "out/pennrix.sqlite3"), "live");
    EXPECT_EQ(read_file(m_uploads.path() / "out/media/students/4/a.jpg"), "photo a");

    int code = 0;
    zip_t* raw = zip_open(archive.c_str(), ZIP_RDONLY, &code);
    for (zip_int64_t i = 0; i < zip_get_num_entries(raw, 0); ++i) {
        zip_stat_t stat;
        zip_stat_index(raw, i, 0, &stat);
        EXPECT_EQ(stat.comp_method, ZIP_CM_DEFLATE) << stat.name;
    }
    zip_discard(raw);
    fs::remove_all(folder);
}

TEST_F(BackupTest, RefusedUploadsChangeNothing) {
    pennrix::testing::TempDir other{"pennrix-other"};
    {
        auto foreign = db::open_database(other.path() / "foreign.sqlite3");
        foreign->exec("CREATE TABLE tarven_migrations (id INTEGER)");
    }
    std::string damaged = read_file(other.path() / "foreign.sqlite3");
    damaged.replace(100, 3000, std::string(3000, '\x5a'));
    // A grade book of this program, changed afterwards by the given statements.
    int variant = 0;
    auto changed_grade_book = [&](const std::string& statements) {
        const fs::path path = other.path() / ("variant" + std::to_string(++variant) + ".sqlite3");
        make_database(path, "fremd");
        {
            auto database_file = db::open_sqlite(path, SQLITE_OPEN_READWRITE, 0);
            db::Connection& database = *database_file;
            database.exec(statements);
        }
        return read_file(path);
    };
    const std::string foreign_objects = "Das Backup enthält fremde Datenbankobjekte (";
    // A write version above 2 in the header makes SQLite open the file read-only, for every
    // user: the file would refuse every save after the restore.
    std::string read_only = changed_grade_book("SELECT 1");
    read_only[18] = '\x03';

    const std::string not_a_zip = "Die Datei ist kein Pennrix-Backup (kein ZIP-Archiv).";
    const std::string missing =
        "Im Archiv fehlt die Datenbank – ist das wirklich ein Pennrix-Backup?";
    const std::string unsafe = "Das Backup enthält unzulässige Dateipfade.";
    struct Case {
        const char* label;
        std::vector<std::pair<std::string, std::string>> members;  // empty: a text file
        std::string message;
    };
    const std::vector<Case> cases{
        {"text file", {}, not_a_zip},
        {"database in a folder", {{"backup/pennrix.sqlite3", "x"}}, missing},
        {"climbing member", {{"pennrix.sqlite3", "x"}, {"../../boese.txt", "x"}}, unsafe},
        {"absolute member", {{"pennrix.sqlite3", "x"}, {"/tmp/boese.txt", "x"}}, unsafe},
        {"sibling folder", {{"pennrix.sqlite3", "x"}, {"../extracted2/boese.txt", "x"}}, unsafe},
        {"symbolic link", {{"pennrix.sqlite3", "x"}, {"media/link", "->/etc"}}, unsafe},
        {"no SQLite file",
         {{"pennrix.sqlite3", "SQLite format 2 and more"}},
         "Die Datei im Backup ist keine SQLite-Datenbank."},
        {"damaged database",
         {{"pennrix.sqlite3", damaged}},
         "Die Datenbank im Backup ist beschädigt (integrity_check)."},
        {"another program's database",
         {{"pennrix.sqlite3", read_file(other.path() / "foreign.sqlite3")}},
         "Die Datenbank im Backup stammt nicht von Pennrix."},
        {"planted triggers",
         {{"pennrix.sqlite3",
           changed_grade_book(
               "CREATE TRIGGER wipe AFTER INSERT ON grades_studentobservation BEGIN DELETE FROM "
               "grades_studentobservation; END;"
               "CREATE TRIGGER mark AFTER UPDATE ON grades_grade BEGIN UPDATE grades_grade SET "
               "comment = 'TRIGGERED'; END")}},
         foreign_objects + "„mark“, „wipe“)."},
        {"planted view and table",
         {{"pennrix.sqlite3",
           changed_grade_book("CREATE VIEW v AS SELECT 1; CREATE TABLE zusatz (x)")}},
         foreign_objects + "„v“, „zusatz“)."},
        {"a table without its index",
         {{"pennrix.sqlite3",
           changed_grade_book("PRAGMA foreign_keys = OFF; DROP TABLE grades_grade")}},
         "Der Datenbank im Backup fehlen Teile von Pennrix („grades_grade“, "},
        {"a migration of a newer version",
         {{"pennrix.sqlite3",
           changed_grade_book("INSERT INTO tarven_migrations (app, name, applied) VALUES "
                              "('grades', '0003_zukunft', '2030-01-01 00:00:00')")}},
         "Deine Daten stammen von einer neueren Pennrix-Version. Bitte installiere die neueste "
         "Version von Pennrix – deine Daten sind unverändert."},
        {"the older program generation",
         {{"pennrix.sqlite3",
           changed_grade_book("INSERT INTO tarven_migrations (app, name, applied) VALUES "
                              "('grades', '0008_organizations', '2024-01-01 00:00:00')")}},
         "Das Backup stammt von einer älteren Pennrix-Generation und kann nicht "
         "wiederhergestellt werden."},
        {"a database that takes no writes",
         {{"pennrix.sqlite3", read_only}},
         "Die Datenbank aus dem Backup lässt sich nicht beschreiben. Es wurde nichts verändert."},
        {"journal beside the database",
         {{"pennrix.sqlite3", changed_grade_book("CREATE VIEW v AS SELECT 1")},
          {"pennrix.sqlite3-journal", "kein Journal"}},
         foreign_objects + "„v“)."},
    };
    const std::string before = read_file(m_settings.database_path);
    for (const Case& c : cases) {
        const fs::path upload = m_uploads.path() / "upload.zip";
        if (c.members.empty())
            write_file(upload, "Das ist nur Text.");
        else
            write_zip(upload, c.members);
        EXPECT_EQ(restore_error(upload).substr(0, c.message.size()), c.message) << c.label;
        EXPECT_TRUE(no_work_folder_left()) << c.label;
        EXPECT_FALSE(fs::exists(m_tmp.path() / "boese.txt")) << c.label;
    }
    EXPECT_EQ(read_file(m_settings.database_path), before);
    EXPECT_EQ(read_file(m_settings.media_root / "z.txt"), "z");
    EXPECT_FALSE(fs::exists(m_settings.backups_dir_path()));
    auto live_file = db::open_sqlite(m_settings.database_path, SQLITE_OPEN_READONLY, 0);
    db::Connection& live = *live_file;
    EXPECT_EQ(db::single_text(live, "PRAGMA integrity_check"), "ok");
}

// The stored modes of a backup's members are not taken over: a read-only database would fail
// every save after the restore, a set-id or world-writable one is unsafe.
TEST_F(BackupTest, RestoredFilesGetTheProgramsOwnModes) {
    pennrix::testing::TempDir source{"pennrix-source"};
    make_database(source.path() / "db.sqlite3", "restored");
    const std::string database = read_file(source.path() / "db.sqlite3");
    for (const std::uint32_t stored : {0444u, 04777u}) {
        SCOPED_TRACE(stored);
        const fs::path upload = m_uploads.path() / "modes.zip";
        write_zip(upload, {{"pennrix.sqlite3", database}, {"media/students/1/a.jpg", "foto"}});
        int code = 0;
        zip_t* archive = zip_open(upload.c_str(), 0, &code);
        for (zip_uint64_t i = 0; i < 2; ++i)
            zip_file_set_external_attributes(archive, i, 0, ZIP_OPSYS_UNIX,
                                             (0100000u | stored) << 16);
        ASSERT_EQ(zip_close(archive), 0);

        restore(upload);
        const auto mode_of = [](const fs::path& path) {
            return static_cast<unsigned>(fs::status(path).permissions() & fs::perms::mask);
        };
        EXPECT_EQ(mode_of(m_settings.database_path), 0600u);
        EXPECT_EQ(mode_of(m_settings.media_root / "students/1/a.jpg"), 0600u);
        EXPECT_EQ(mode_of(m_settings.media_root / "students"), 0700u);
        EXPECT_EQ(marker_of(m_settings.database_path), "restored");
    }
}

TEST_F(BackupTest, RestoreSetsThePreviousStateAsideAndPutsTheBackupInPlace) {
    // A -shm file belongs to the database it was created with. Left beside the restored one it
    // would describe a different file, so the restore has to clear it away.
    write_file(m_settings.data_dir / "pennrix.sqlite3-shm", "stale");
    const fs::path safety =
        restore(pennrix_backup("restored", {{"media/students/9/neu.jpg", "neu"}}));
    EXPECT_FALSE(fs::exists(m_settings.data_dir / "pennrix.sqlite3-shm"));

    EXPECT_EQ(safety.parent_path(), m_settings.backups_dir_path());
    EXPECT_EQ(safety.filename().string().rfind("vor-wiederherstellung-", 0), 0u);
    EXPECT_EQ(marker_of(safety / "pennrix.sqlite3"), "live");
    EXPECT_EQ(read_file(safety / "media/students/4/a.jpg"), "photo a");
    // The empty folder shows that the previous media tree is kept whole, unlike in an archive,
    // which lists only files.
    EXPECT_TRUE(fs::is_directory(safety / "media/empty"));

    EXPECT_EQ(marker_of(m_settings.database_path), "restored");
    EXPECT_EQ(read_file(m_settings.media_root / "students/9/neu.jpg"), "neu");
    // The media folder is replaced, not merged: a file known only to the old state must be gone.
    EXPECT_FALSE(fs::exists(m_settings.media_root / "z.txt"));
    // Other members never reach the data folder.
    EXPECT_EQ(read_file(m_settings.data_dir / "secret_key"), "geheim");
    EXPECT_FALSE(fs::exists(m_settings.data_dir / "backup-info.json"));
    EXPECT_TRUE(no_work_folder_left());

    // A second restore within the same second gets a safety folder of its own.
    const fs::path second = restore(pennrix_backup("zweiter", {}));
    EXPECT_NE(second, safety);
    EXPECT_EQ(marker_of(safety / "pennrix.sqlite3"), "live");
    // Each safety folder holds the state just before its own restore, here the result of the first
    // one, and the first folder stays untouched.
    EXPECT_EQ(marker_of(second / "pennrix.sqlite3"), "restored");
    // A backup without media leaves an empty media folder.
    EXPECT_TRUE(fs::is_directory(m_settings.media_root));
    EXPECT_TRUE(fs::is_empty(m_settings.media_root));
}

TEST_F(BackupTest, RestoreIntoAFolderWithoutDatabaseKeepsNoDatabaseAside) {
    fs::remove(m_settings.database_path);
    fs::remove_all(m_settings.media_root);
    const fs::path safety = restore(pennrix_backup("restored", {}));
    EXPECT_FALSE(fs::exists(safety / "pennrix.sqlite3"));
    EXPECT_FALSE(fs::exists(safety / "media"));
    EXPECT_EQ(marker_of(m_settings.database_path), "restored");
    EXPECT_TRUE(fs::is_directory(m_settings.media_root));
}

TEST_F(BackupTest, AFailedStepAfterTheMovePutsThePreviousStateBack) {
    for (RestoreStep failing : {RestoreStep::SetAsideDatabase, RestoreStep::SetAsideMedia,
                                RestoreStep::PlaceDatabase, RestoreStep::PlaceMedia}) {
        const fs::path upload = pennrix_backup("restored", {{"media/neu.jpg", "neu"}});
        const std::string message = restore_error(upload, [failing](RestoreStep step) {
            if (step == failing)
                throw fs::filesystem_error("rename",
                                           std::make_error_code(std::errc::no_space_on_device));
        });
        EXPECT_NE(message.find("Die Wiederherstellung ist fehlgeschlagen ("), std::string::npos)
            << message;
        EXPECT_NE(message.find("Der vorherige Stand wurde wiederhergestellt."), std::string::npos)
            << message;
        EXPECT_EQ(marker_of(m_settings.database_path), "live") << static_cast<int>(failing);
        EXPECT_EQ(read_file(m_settings.media_root / "students/4/a.jpg"), "photo a");
        EXPECT_FALSE(fs::exists(m_settings.media_root / "neu.jpg"));
        EXPECT_TRUE(no_work_folder_left());
    }
    // The live database still works after being put back.
    EXPECT_EQ(
        db::single_text(*db::open_database(m_settings.database_path), "PRAGMA integrity_check"),
        "ok");
}

TEST_F(BackupTest, ABackupRestoresWhatItSaved) {
    const fs::path archive = create_backup_zip(m_settings);
    const fs::path kept = m_uploads.path() / archive.filename();
    // The archive is copied out first because its work folder is removed on the next line, as a
    // caller would do.
    fs::copy_file(archive, kept);
    fs::remove_all(archive.parent_path());
    // Built in a separate file and copied over the live one. Inserting into the live database
    // would add a second school year, and marker_of reads only the first row.
    make_database(m_uploads.path() / "other.sqlite3", "später");
    fs::copy_file(m_uploads.path() / "other.sqlite3", m_settings.database_path,
                  fs::copy_options::overwrite_existing);
    fs::remove_all(m_settings.media_root / "students");

    restore(kept);
    EXPECT_EQ(marker_of(m_settings.database_path), "live");
    EXPECT_EQ(read_file(m_settings.media_root / "students/4/b.jpg"), "photo b");
}

TEST_F(BackupTest, BackupListSumsFoldersCountsCopiesAndSkipsOtherFiles) {
    const fs::path backups = m_settings.backups_dir_path();
    // The folder's size is the sum over its whole tree: 1048576 + 524288 bytes = 1.5 MB at 1048576
    // bytes each. The single copy has 104858 bytes, about 0.1000001 MB, and must come out as 0.1,
    // so sizes are rounded; the three bytes of the archive become 0.0.
    write_file(backups / "vor-wiederherstellung-2026-10-06_14-05-09/pennrix.sqlite3",
               std::string(1048576, 'x'));
    write_file(backups / "vor-wiederherstellung-2026-10-06_14-05-09/media/a.jpg",
               std::string(524288, 'y'));
    write_file(backups / "vor-loeschen-2026-10-07_08-00-00.sqlite3", std::string(104858, 'z'));
    write_file(backups / "Pennrix-Backup-2026-10-08_08-00-00.zip", "zip");
    write_file(backups / "notiz.txt", "skip");
    // An ending in capitals does not count as a backup copy, so the suffix is compared with case.
    write_file(backups / "GROSS.SQLITE3", "skip");
    const auto now = fs::file_time_type::clock::now();
    // Times are set after all files are written, because adding an entry to a folder changes the
    // folder's own time. Steps of one hour make the expected order, newest first, independent of
    // how fast the test runs.
    fs::last_write_time(backups / "vor-wiederherstellung-2026-10-06_14-05-09",
                        now - std::chrono::hours(3));
    fs::last_write_time(backups / "vor-loeschen-2026-10-07_08-00-00.sqlite3",
                        now - std::chrono::hours(2));
    fs::last_write_time(backups / "Pennrix-Backup-2026-10-08_08-00-00.zip",
                        now - std::chrono::hours(1));

    const auto entries = list_local_backups(m_settings);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].name, "Pennrix-Backup-2026-10-08_08-00-00.zip");
    EXPECT_EQ(entries[0].size_mb, 0.0);
    EXPECT_EQ(entries[1].name, "vor-loeschen-2026-10-07_08-00-00.sqlite3");
    EXPECT_DOUBLE_EQ(entries[1].size_mb, 0.1);
    EXPECT_EQ(entries[2].name, "vor-wiederherstellung-2026-10-06_14-05-09");
    EXPECT_DOUBLE_EQ(entries[2].size_mb, 1.5);
    EXPECT_GT(entries[0].modified, entries[1].modified);
}

}  // namespace
}  // namespace pennrix::maintenance
