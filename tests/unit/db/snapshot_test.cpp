#include "db/snapshot.h"

#include "db/connection.h"
#include "db/migrations.h"
#include "db/sqlite_engine.h"
#include "db_test_support.h"
#include "support/test_files.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <regex>
#include <thread>

namespace pennrix::db {
namespace {

using pennrix::testing::TempDir;
using testing::query_int;
using testing::query_text;
using testing::settings_for;

class SnapshotTest : public ::testing::Test {
  protected:
    // Keeps the connection in the fixture, so a snapshot taken afterwards meets a database that is
    // still in use. A test about a missing database must not call this.
    void create_database() {
        m_database = open_database(m_settings.database_path);
        m_database->exec("CREATE TABLE t (id INTEGER PRIMARY KEY, batch INTEGER NOT NULL)");
    }
    // Needs an existing backups folder, because directory_iterator throws on a missing one. The
    // order of the result is unspecified.
    std::vector<std::filesystem::path> backup_files() {
        std::vector<std::filesystem::path> files;
        for (const auto& entry :
             std::filesystem::directory_iterator(m_settings.backups_dir_path())) {
            files.push_back(entry.path());
        }
        return files;
    }

    TempDir m_dir;
    config::Settings m_settings = settings_for(m_dir.path());
    std::unique_ptr<db::Connection> m_database;
};

TEST_F(SnapshotTest, WithoutDatabaseNothingIsWritten) {
    // create_database is left out on purpose: a missing database gives nullopt rather than an
    // exception, and not even the backups folder appears.
    EXPECT_EQ(snapshot_database(m_settings, "vor-loeschen-student"), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(m_settings.backups_dir_path()));
}

TEST_F(SnapshotTest, CopyIsNamedByLabelAndTimeAndStandsAlone) {
    create_database();
    m_database->exec("INSERT INTO t (batch) VALUES (1), (1)");

    const auto path = snapshot_database(m_settings, "vor-loeschen-student");
    ASSERT_TRUE(path);
    EXPECT_EQ(path->parent_path(), m_settings.backups_dir_path());
    EXPECT_TRUE(std::regex_match(
        path->filename().string(),
        std::regex(R"(vor-loeschen-student-\d{4}-\d{2}-\d{2}_\d{2}-\d{2}-\d{2}\.sqlite3)")));
    // One self-contained file: the live file's WAL does not travel with it.
    EXPECT_EQ(backup_files(), std::vector{*path});

    auto copy_file = db::open_sqlite(*path, SQLITE_OPEN_READONLY, 0);
    db::Connection& copy = *copy_file;
    EXPECT_EQ(query_text(copy, "PRAGMA journal_mode"), "delete");
    EXPECT_EQ(query_int(copy, "SELECT count(*) FROM t"), 2);
}

TEST_F(SnapshotTest, SameLabelInTheSameSecondReplacesTheFirst) {
    create_database();
    for (int attempt = 0; attempt < 5; ++attempt) {
        const auto first = snapshot_database(m_settings, "vor-datenuebernahme");
        m_database->exec("INSERT INTO t (batch) VALUES (7)");
        const auto second = snapshot_database(m_settings, "vor-datenuebernahme");
        if (first != second) {
            continue;  // the clock turned a second in between; try again
        }
        auto copy_file = db::open_sqlite(*second, SQLITE_OPEN_READONLY, 0);
        db::Connection& copy = *copy_file;
        EXPECT_EQ(query_int(copy, "SELECT count(*) FROM t"), attempt + 1);
        EXPECT_EQ(backup_files().size(), 1u + attempt);
        return;
    }
    FAIL() << "never two snapshots within one second";
}

// A double-clicked delete button: two requests take the same snapshot in the same second. Both
// must succeed, and the file left in place must be a whole copy.
TEST_F(SnapshotTest, TwoRequestsTakingTheSameSnapshotAtOnceBothSucceed) {
    create_database();
    m_database->exec(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 50000) "
        "INSERT INTO t (batch) SELECT i FROM n");
    for (int round = 0; round < 5; ++round) {
        std::vector<std::thread> requests;
        std::vector<std::exception_ptr> failures(2);
        std::vector<std::optional<std::filesystem::path>> paths(2);
        for (std::size_t i = 0; i < 2; ++i) {
            requests.emplace_back([&, i] {
                try {
                    paths[i] = snapshot_database(m_settings, "vor-loeschen-student");
                } catch (...) {
                    failures[i] = std::current_exception();
                }
            });
        }
        for (auto& request : requests) {
            request.join();
        }
        for (std::size_t i = 0; i < 2; ++i) {
            if (failures[i]) {
                std::rethrow_exception(failures[i]);
            }
            ASSERT_TRUE(paths[i]);
            auto copy_file = db::open_sqlite(*paths[i], SQLITE_OPEN_READONLY, 0);
            db::Connection& copy = *copy_file;
            EXPECT_EQ(query_text(copy, "PRAGMA integrity_check"), "ok");
            EXPECT_EQ(query_int(copy, "SELECT count(*) FROM t"), 50000);
        }
    }
    for (const auto& file : backup_files()) {
        EXPECT_EQ(file.extension(), ".sqlite3") << file;
    }
}

TEST_F(SnapshotTest, CopyIsConsistentWhileAnotherConnectionWrites) {
    create_database();
    std::atomic<bool> stop = false;
    std::thread writer([&] {
        auto connection = open_database(m_settings.database_path);
        for (int batch = 1; !stop; ++batch) {
            Transaction transaction(*connection);
            for (int row = 0; row < 20; ++row) {
                connection->exec("INSERT INTO t (batch) VALUES (" + std::to_string(batch) + ")");
            }
            transaction.commit();
        }
    });
    std::vector<std::filesystem::path> copies;
    for (int i = 0; i < 5; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        auto target = m_dir.path() / ("copy-" + std::to_string(i) + ".sqlite3");
        consistent_copy(m_settings.database_path, target);
        copies.push_back(target);
    }
    stop = true;
    writer.join();
    auto last_file = db::open_sqlite(copies.back(), SQLITE_OPEN_READONLY, 0);
    db::Connection& last = *last_file;
    EXPECT_GT(query_int(last, "SELECT count(*) FROM t"), 0) << "the writer never ran alongside";
    for (const auto& path : copies) {
        SCOPED_TRACE(path.filename().string());
        auto copy_file = db::open_sqlite(path, SQLITE_OPEN_READONLY, 0);
        db::Connection& copy = *copy_file;
        EXPECT_EQ(query_text(copy, "PRAGMA integrity_check"), "ok");
        // Whole transactions only: every batch has all its rows or none.
        EXPECT_EQ(query_int(copy, "SELECT count(*) FROM t") % 20, 0);
        EXPECT_EQ(query_int(copy,
                            "SELECT count(*) FROM (SELECT batch FROM t GROUP BY batch "
                            "HAVING count(*) != 20)"),
                  0);
    }
}

TEST_F(SnapshotTest, LabelsThatReachOutsideTheFolderAreRefused) {
    create_database();
    // Two dots are refused even inside a plain name such as "x..y", and so is the empty label.
    for (const char* label : {"", "a/b", "..", "x..y", "..\\evil", "vor/../../etc"}) {
        EXPECT_THROW(snapshot_database(m_settings, label), std::invalid_argument) << label;
    }
    // The refusal comes before the backups folder is made.
    EXPECT_FALSE(std::filesystem::exists(m_settings.backups_dir_path()));
}

TEST_F(SnapshotTest, FailureToWriteIsReportedAndLeavesNoPartialFile) {
    create_database();
    // "backups" taken by a file: the folder cannot be made.
    pennrix::testing::write_file(m_settings.backups_dir_path(), "kein Ordner");
    // Caught by hand because the message is checked as well as the type; an exception of another
    // type still fails the test.
    try {
        snapshot_database(m_settings, "vor-loeschen-student");
        ADD_FAILURE() << "snapshot reported success";
    } catch (const SnapshotFailed& error) {
        EXPECT_THAT(error.what(), ::testing::HasSubstr("konnte nicht geschrieben werden"));
    }

    // The target name taken by a folder: the finished copy cannot be put in place.
    const auto target = m_dir.path() / "kopie.sqlite3";
    std::filesystem::create_directory(target);
    EXPECT_THROW(consistent_copy(m_settings.database_path, target), SnapshotFailed);
    // A missing source must fail too, without creating it or the target.
    EXPECT_THROW(consistent_copy(m_dir.path() / "fehlt.sqlite3", m_dir.path() / "neu.sqlite3"),
                 SnapshotFailed);
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(m_dir.path())) {
        left.push_back(entry.path().filename().string());
    }
    // The complete list of names, so a leftover working file or "neu.sqlite3" would fail. The -wal
    // and -shm files belong to the fixture's open connection.
    EXPECT_THAT(left,
                ::testing::UnorderedElementsAre("pennrix.sqlite3", "pennrix.sqlite3-wal",
                                                "pennrix.sqlite3-shm", "backups", "kopie.sqlite3"));
}

}  // namespace
}  // namespace pennrix::db
