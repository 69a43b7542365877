#include "db/startup_check.h"

#include "db/connection.h"
#include "db/migrations.h"
#include "db/snapshot.h"
#include "db/sqlite_engine.h"
#include "db_test_support.h"
#include "support/test_files.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include <map>
#include <regex>
#include <sstream>

namespace pennrix::db {
namespace {

using pennrix::testing::read_file;
using pennrix::testing::TempDir;
using pennrix::testing::write_file;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::query_int;
using testing::settings_for;

// Matches a time such as 2025-09-01_08-00-00. It is spliced into longer patterns, whose own dots
// must be escaped where they are written.
const std::string STAMP = R"(\d{4}-\d{2}-\d{2}_\d{2}-\d{2}-\d{2})";
// Compared in full, so a change of wording in the program has to be repeated here.
const std::string NEWER_VERSION_MESSAGE =
    "Deine Daten stammen von einer neueren Pennrix-Version. Bitte installiere die neueste "
    "Version von Pennrix – deine Daten sind unverändert.";

// Every file below the folder with its bytes, to prove that nothing changed.
std::map<std::string, std::string> folder_contents(const std::filesystem::path& folder) {
    std::map<std::string, std::string> contents;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        const auto name = std::filesystem::relative(entry.path(), folder).string();
        // Folders get a marker instead of bytes, so a newly made empty folder also counts as a
        // change.
        contents[name] = entry.is_regular_file() ? read_file(entry.path()) : "<folder>";
    }
    return contents;
}

// A database in the live (WAL) form whose ledger lists the given "grades" names.
void plant_ledger(const std::filesystem::path& path, const std::vector<std::string>& names) {
    auto database = open_database(path);
    // Our own names are applied for real, so that later migrations find their tables; legacy and
    // unknown names only stand in the ledger.
    std::vector<Migration> ours;
    for (const auto& migration : carried_migrations()) {
        if (migration.app == GRADES_APP &&
            std::find(names.begin(), names.end(), migration.name) != names.end())
            ours.push_back(migration);
    }
    run_migrations(*database, ours);
    auto carried = carried_migration_names(GRADES_APP);
    for (const auto& name : names) {
        if (std::find(carried.begin(), carried.end(), name) != carried.end())
            continue;
        database->exec("INSERT INTO tarven_migrations (app, name, applied) VALUES ('grades', '" +
                       name + "', '2025-09-01 08:00:00')");
    }
    // A mark in the header rather than a table: a table no migration creates is foreign.
    database->exec("PRAGMA user_version = 7");
}

std::vector<std::string> grades_ledger(const std::filesystem::path& path) {
    auto database_file = db::open_sqlite(path, SQLITE_OPEN_READONLY, 0);
    db::Connection& database = *database_file;
    return applied_migrations(database, "grades");
}

// A missing folder gives an empty list, so callers can expect zero backups without checking for
// the folder first. Subfolders are listed but not entered, and the order is unspecified.
std::vector<std::filesystem::path> files_in(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    if (std::filesystem::exists(folder)) {
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            files.push_back(entry.path());
        }
    }
    return files;
}

// What lies at the database path before the start. Only Ledger makes use of the names in
// StartCase.
enum class Planted { Nothing, Ledger, DatabaseWithoutLedger, Garbage };
// The two refusals differ in their message alone; both must leave the folder untouched.
enum class Outcome { Migrated, RefusedNewer, RefusedUnreadable, SetAside };

struct StartCase {
    const char* name;
    Planted planted;
    // Planted as given, and for SetAside also expected unchanged in the moved file.
    std::vector<std::string> ledger;
    Outcome outcome;
};

// GoogleTest finds this through the namespace of StartCase, so it must stay beside the type.
// Without it a failing case would be printed as raw bytes.
void PrintTo(const StartCase& c, std::ostream* out) {
    *out << c.name;
}

class StartupCheck : public ::testing::TestWithParam<StartCase> {
  protected:
    void plant(const StartCase& c) {
        // Written in all cases, even without a database, so each start sees a version other than
        // the 0.3.2 expected at the end.
        write_file(m_dir.path() / "app_version", "0.3.1");
        switch (c.planted) {
            case Planted::Nothing:
                break;
            case Planted::Ledger:
                plant_ledger(m_settings.database_path, c.ledger);
                break;
            case Planted::DatabaseWithoutLedger:
                // The temporary connection closes at the end of this statement, so none is open
                // when the steps run.
                open_database(m_settings.database_path)->exec("CREATE TABLE kept (x)");
                break;
            case Planted::Garbage:
                // The x bytes stand where SQLite expects its file header, so the file exists but
                // cannot be read as a database.
                write_file(m_settings.database_path,
                           std::string(2048, 'x') + "Das ist keine Datenbank.");
                break;
        }
    }

    TempDir m_dir;
    config::Settings m_settings = settings_for(m_dir.path());
};

TEST_P(StartupCheck, PlantedLedger) {
    const StartCase& c = GetParam();
    plant(c);
    const auto before = folder_contents(m_dir.path());
    std::ostringstream out;

    switch (c.outcome) {
        case Outcome::RefusedNewer:
        case Outcome::RefusedUnreadable:
            try {
                run_startup_database_steps(m_settings, out);
                ADD_FAILURE() << "the start was not refused";
            } catch (const DatabaseRefused& error) {
                if (c.outcome == Outcome::RefusedNewer) {
                    EXPECT_EQ(error.what(), NEWER_VERSION_MESSAGE);
                } else {
                    EXPECT_THAT(error.what(), HasSubstr(m_settings.database_path.string()));
                    EXPECT_THAT(error.what(), HasSubstr("kann nicht gelesen werden"));
                }
            }
            EXPECT_EQ(out.str(), "");
            EXPECT_EQ(folder_contents(m_dir.path()), before);
            return;
        case Outcome::SetAside: {
            run_startup_database_steps(m_settings, out);
            const auto moved = files_in(m_settings.backups_dir_path());
            ASSERT_EQ(moved.size(), 1u);
            EXPECT_TRUE(
                std::regex_match(moved[0].filename().string(),
                                 std::regex("datenbank-vor-0\\.3-" + STAMP + "\\.sqlite3")));
            EXPECT_EQ(out.str(),
                      "Datenbank der Vorversion nach " + moved[0].string() + " verschoben.\n");
            EXPECT_EQ(grades_ledger(moved[0]), c.ledger);
            auto fresh_file = db::open_sqlite(m_settings.database_path, SQLITE_OPEN_READONLY, 0);
            db::Connection& fresh = *fresh_file;
            EXPECT_EQ(query_int(fresh, "PRAGMA user_version"), 0);
            break;
        }
        case Outcome::Migrated:
            run_startup_database_steps(m_settings, out);
            break;
    }
    EXPECT_THAT(grades_ledger(m_settings.database_path),
                ElementsAre("0001_initial", "0002_change_log", "0003_history_time_indexes",
                            "0004_history_text_index"));
    EXPECT_EQ(read_file(m_dir.path() / "app_version"), "0.3.2");
    if (c.planted == Planted::DatabaseWithoutLedger) {
        auto database_file = db::open_sqlite(m_settings.database_path, SQLITE_OPEN_READONLY, 0);
        db::Connection& database = *database_file;
        EXPECT_TRUE(database.table_exists("kept"));
    }
}

// "0001_initial" decides nothing by itself, as it occurs in migrated, refused and set-aside cases.
// An unknown name beside ours means newer data, but one legacy name such as "0008_organizations"
// outweighs an unknown "0099_unbekannt" and the file is set aside. The last argument turns each
// name into part of the test name, so names must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Ledgers, StartupCheck,
    ::testing::Values(StartCase{"FreshFolder", Planted::Nothing, {}, Outcome::Migrated},
                      StartCase{"OnlyOurs", Planted::Ledger, {"0001_initial"}, Outcome::Migrated},
                      StartCase{
                          "NoLedgerTable", Planted::DatabaseWithoutLedger, {}, Outcome::Migrated},
                      StartCase{"OursAndUnknown",
                                Planted::Ledger,
                                {"0001_initial", "0002_change_log", "0003_zukunft"},
                                Outcome::RefusedNewer},
                      StartCase{"LegacyAndUnknown",
                                Planted::Ledger,
                                {"0001_initial", "0008_organizations", "0099_unbekannt"},
                                Outcome::SetAside},
                      StartCase{"EveryLegacyName",
                                Planted::Ledger,
                                {"0002_categories_points_participation",
                                 "0013_user_security_settings", "0014_studentobservation"},
                                Outcome::SetAside},
                      StartCase{"Garbage", Planted::Garbage, {}, Outcome::RefusedUnreadable}),
    [](const auto& info) { return std::string(info.param.name); });

// A file placed by hand with objects of its own: a trigger would run on every save.
TEST(StartupCheckForeignObjects, AreRefusedBeforeAnythingIsWritten) {
    struct Case {
        const char* name;
        bool migrated;  // the program's schema with its ledger, or a file without a ledger
        const char* planted;
        const char* object;
    };
    const std::vector<Case> cases{
        {"trigger", true,
         "CREATE TRIGGER wipe AFTER INSERT ON grades_studentobservation BEGIN DELETE FROM "
         "grades_studentobservation; END",
         "wipe"},
        {"view", true, "CREATE VIEW v AS SELECT 1", "v"},
        {"table", true, "CREATE TABLE extra (x)", "extra"},
        {"index", true, "CREATE UNIQUE INDEX one_grade ON grades_grade (student_id)", "one_grade"},
        {"changed table", true,
         "DROP TABLE grades_changelog; CREATE TABLE grades_changelog (id integer)",
         "grades_changelog"},
        {"changed trigger of ours", true,
         "DROP TRIGGER history_changelog_text_insert; CREATE TRIGGER "
         "history_changelog_text_insert AFTER INSERT ON grades_changelog BEGIN DELETE FROM "
         "grades_changelog; END",
         "history_changelog_text_insert"},
        {"view without ledger", false, "CREATE VIEW v AS SELECT 1", "v"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const auto settings = settings_for(dir.path());
        {
            auto database = open_database(settings.database_path);
            if (c.migrated)
                migrate(*database);
            database->exec("PRAGMA foreign_keys = OFF");
            database->exec(c.planted);
        }
        write_file(dir.path() / "app_version", "0.3.1");
        const auto before = folder_contents(dir.path());
        std::ostringstream out;
        try {
            run_startup_database_steps(settings, out);
            ADD_FAILURE() << "the start was not refused";
        } catch (const DatabaseRefused& error) {
            EXPECT_THAT(error.what(), HasSubstr("enthält fremde Datenbankobjekte („" +
                                                std::string(c.object) + "“)"));
        }
        EXPECT_EQ(folder_contents(dir.path()), before);
    }
}

TEST(StartupCheckLegacy, MovesTheJournalWithTheDatabase) {
    // A legacy file whose last writes still sit in its WAL, as after a crash: the WAL must go
    // along, or those writes are lost and the stale WAL would meet the new database.
    TempDir dir;
    const auto settings = settings_for(dir.path());
    TempDir elsewhere;
    const auto source = elsewhere.path() / "alt.sqlite3";
    auto writer = open_database(source);
    // Switches off automatic checkpoints, so the rows written next stay in the WAL and do not
    // reach the main file.
    writer->exec("PRAGMA wal_autocheckpoint = 0");
    run_migrations(*writer, {});
    writer->exec(
        "INSERT INTO tarven_migrations (app, name, applied) "
        "VALUES ('grades', '0008_organizations', '2025-09-01 08:00:00')");
    // Both files are copied while the writer is still open and idle. Closing it first would fold
    // the WAL into the main file and remove it, and the case under test would be gone.
    std::filesystem::copy_file(source, settings.database_path);
    std::filesystem::copy_file(source.string() + "-wal", settings.database_path.string() + "-wal");
    writer.reset();

    std::ostringstream out;
    // Called on its own, so no migration creates a new database and the folder shows only what was
    // moved.
    check_compatibility(settings, out);
    const auto moved = files_in(settings.backups_dir_path());
    ASSERT_EQ(moved.size(), 2u);  // the database and its WAL
    // The directory order is unspecified. The journal's extension is ".sqlite3-wal", so the
    // comparison picks the database in either order.
    const auto database = moved[0].extension() == ".sqlite3" ? moved[0] : moved[1];
    // The row was written to the WAL only, so it can be read here only if the WAL was renamed to
    // match the moved database.
    EXPECT_THAT(grades_ledger(database), ElementsAre("0008_organizations"));
    EXPECT_TRUE(files_in(dir.path()).size() == 1u);  // only "backups" is left
}

TEST(StartupCheckVersion, SnapshotIsTakenBeforeMigrationsAndVersionWrittenAfter) {
    TempDir dir;
    const auto settings = settings_for(dir.path());
    run_migrations(*open_database(settings.database_path), {carried_migrations().front()});
    write_file(dir.path() / "app_version", "0.3.1");

    std::ostringstream out;
    run_startup_database_steps(settings, out);

    const auto snapshots = files_in(settings.backups_dir_path());
    ASSERT_EQ(snapshots.size(), 1u);
    EXPECT_TRUE(std::regex_match(snapshots[0].filename().string(),
                                 std::regex("vor-update-auf-0\\.3\\.2-" + STAMP + "\\.sqlite3")));
    EXPECT_EQ(out.str(), "Sicherung vor Update angelegt: " + snapshots[0].string() + "\n");
    EXPECT_THAT(grades_ledger(snapshots[0]), ElementsAre("0001_initial"));
    EXPECT_THAT(grades_ledger(settings.database_path),
                ElementsAre("0001_initial", "0002_change_log", "0003_history_time_indexes",
                            "0004_history_text_index"));
    EXPECT_EQ(read_file(dir.path() / "app_version"), "0.3.2");
}

TEST(StartupCheckVersion, OnlyAChangedVersionWithADatabaseIsSnapshotted) {
    struct Case {
        const char* name;
        // Without a value no app_version file is written, which differs from a file holding an old
        // version.
        std::optional<std::string> previous;
        bool database;
        bool snapshot;
        std::string version_after;
    };
    // A snapshot needs a database and a version file with a different version. Going back from
    // 0.4.0 counts as a change too. Surrounding blanks do not: " 0.3.2\n" equals 0.3.2, and the
    // file is left as it is, blanks included.
    const Case cases[] = {
        {"first start", std::nullopt, false, false, "0.3.2"},
        {"version file missing, database there", std::nullopt, true, false, "0.3.2"},
        {"update", "0.3.1", true, true, "0.3.2"},
        {"update without database", "0.3.1", false, false, "0.3.2"},
        {"return to an older version", "0.4.0", true, true, "0.3.2"},
        {"same version with blanks", " 0.3.2\n", true, false, " 0.3.2\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const auto settings = settings_for(dir.path());
        if (c.previous) {
            write_file(dir.path() / "app_version", *c.previous);
        }
        if (c.database) {
            open_database(settings.database_path)->exec("CREATE TABLE t (x)");
        }
        std::ostringstream out;
        snapshot_before_version_change(settings, out);
        EXPECT_EQ(files_in(settings.backups_dir_path()).size(), c.snapshot ? 1u : 0u);
        // Something is printed exactly when a snapshot was taken.
        EXPECT_EQ(out.str().empty(), !c.snapshot);
        EXPECT_EQ(read_file(dir.path() / "app_version"), c.version_after);
        // The step must not create a database where none was, as opening one for writing could do.
        EXPECT_EQ(std::filesystem::exists(settings.database_path), c.database);
    }
}

TEST(StartupCheckVersion, FailedSnapshotStopsTheStartAndKeepsTheOldVersion) {
    TempDir dir;
    const auto settings = settings_for(dir.path());
    open_database(settings.database_path)->exec("CREATE TABLE t (x)");
    write_file(dir.path() / "app_version", "0.3.1");
    // A file in place of the backups folder makes the snapshot fail.
    write_file(settings.backups_dir_path(), "kein Ordner");
    std::ostringstream out;
    EXPECT_THROW(run_startup_database_steps(settings, out), SnapshotFailed);
    // With the old version still on record, the next start sees the change again and tries the
    // snapshot once more.
    EXPECT_EQ(read_file(dir.path() / "app_version"), "0.3.1");
}

TEST(StartupCheckMigrations, FailingMigrationStopsTheStartAndTheSnapshotRemains) {
    TempDir dir;
    const auto settings = settings_for(dir.path());
    // No ledger, so it counts as fresh, but a table in the way of the first migration.
    open_database(settings.database_path)->exec("CREATE TABLE grades_grade (x)");
    write_file(dir.path() / "app_version", "0.3.1");
    std::ostringstream out;
    EXPECT_THROW(run_startup_database_steps(settings, out), MigrationFailed);
    EXPECT_EQ(files_in(settings.backups_dir_path()).size(), 1u);
    auto database_file = db::open_sqlite(settings.database_path, SQLITE_OPEN_READONLY, 0);
    db::Connection& database = *database_file;
    EXPECT_FALSE(database.table_exists("grades_schoolyear"));
    EXPECT_EQ(query_int(database, "SELECT count(*) FROM tarven_migrations WHERE app = 'grades'"),
              0);
}

TEST(StartupCheckDamage, ADatabaseThatOpensButFailsTheQuickCheckIsRefusedUnchanged) {
    TempDir dir;
    const auto settings = settings_for(dir.path());
    {
        auto database = open_database(settings.database_path);
        migrate(*database);
        database->exec(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
            "INSERT INTO grades_schoolyear (name, starts_on, ends_on, is_active) "
            "SELECT printf('Jahr %05d mit einem langen Namen', i), '2026-09-01', "
            "'2027-06-30', 0 FROM n");
        database->exec("PRAGMA wal_checkpoint(TRUNCATE)");
    }
    // Garbage in the middle of the last page: the schema and the ledger still read.
    std::string bytes = read_file(settings.database_path);
    ASSERT_GT(bytes.size(), 8192u);
    std::fill_n(bytes.end() - 3000, 2000, '\xFF');
    write_file(settings.database_path, bytes);
    const auto before = folder_contents(dir.path());

    std::ostringstream out;
    try {
        run_startup_database_steps(settings, out);
        ADD_FAILURE() << "the start was not refused";
    } catch (const DatabaseDamaged& error) {
        EXPECT_THAT(error.what(), HasSubstr("ist beschädigt (quick_check)"));
    }
    EXPECT_EQ(folder_contents(dir.path()), before);
}

}  // namespace
}  // namespace pennrix::db
