#include "db/connection.h"

#include "db/migrations.h"
#include "db/startup_check.h"
#include "db_test_support.h"
#include "support/test_files.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace pennrix::db {
namespace {

using pennrix::testing::TempDir;
using testing::query_int;
using testing::query_text;

TEST(OpenDatabase, CreatesTheFileWithReferenceChecksTimeoutAndWal) {
    TempDir dir;
    const auto path = dir.path() / "pennrix.sqlite3";
    auto database = open_database(path);
    EXPECT_TRUE(std::filesystem::exists(path));
    // SQLite keeps this setting per connection and not in the file, so it has to be read through
    // the connection just opened.
    EXPECT_EQ(query_int(*database, "PRAGMA foreign_keys"), 1);
    EXPECT_EQ(query_int(*database, "PRAGMA busy_timeout"), 5000);
    EXPECT_EQ(query_text(*database, "PRAGMA journal_mode"), "wal");
    database->exec("CREATE TABLE t (x)");  // writable, not the library's read-only default
}

TEST(OpenDatabase, RefusesADatabaseThatCannotUseTheWalJournal) {
    // An in-memory database stands for every place without WAL: SQLite answers the request for
    // WAL with the mode it kept instead of an error.
    try {
        open_database(":memory:");
        // Without this line the test would pass when nothing is thrown.
        ADD_FAILURE() << "opened without WAL";
    } catch (const DatabaseRefused& refusal) {
        EXPECT_NE(std::string(refusal.what()).find("WAL-Modus"), std::string::npos);
        EXPECT_NE(std::string(refusal.what()).find("„memory“"), std::string::npos);
    }
}

TEST(LazyConnection, OpensOnFirstUseAndClosesOnRequest) {
    TempDir dir;
    const auto path = dir.path() / "pennrix.sqlite3";
    {
        LazyConnection connection(path);
        EXPECT_FALSE(connection.is_open());
        EXPECT_FALSE(std::filesystem::exists(path));

        db::Connection& first = connection.get();
        EXPECT_TRUE(connection.is_open());
        EXPECT_EQ(&first, &connection.get());
        EXPECT_EQ(query_int(first, "PRAGMA foreign_keys"), 1);
        first.exec("CREATE TABLE t (x)");

        connection.close();
        EXPECT_FALSE(connection.is_open());
        EXPECT_EQ(query_int(connection.get(), "SELECT count(*) FROM t"), 0);
    }
    // Every connection is gone: the WAL has been folded back and removed.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "pennrix.sqlite3-wal"));
}

class TransactionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        m_database = open_database(m_dir.path() / "pennrix.sqlite3");
        migrate(*m_database);
    }

    void insert_year(long long id) {
        m_database->exec(
            "INSERT INTO grades_schoolyear (id, name, starts_on, ends_on, is_active) "
            "VALUES (" +
            std::to_string(id) + ", '20" + std::to_string(id) +
            "', '2026-09-07', '2027-07-02', 1)");
    }
    void insert_class(long long id, long long year_id) {
        m_database->exec(
            "INSERT INTO grades_schoolclass (id, name, notes, school_year_id) VALUES (" +
            std::to_string(id) + ", '4a', '', " + std::to_string(year_id) + ")");
    }
    long long count(const char* table) {
        return query_int(*m_database, std::string("SELECT count(*) FROM ") + table);
    }
    bool in_transaction() { return sqlite3_get_autocommit(m_database->sqlite_handle()) == 0; }

    TempDir m_dir;
    std::unique_ptr<db::Connection> m_database;
};

TEST_F(TransactionTest, CommitSavesAndScopeEndWithoutCommitRollsBack) {
    {
        Transaction transaction(*m_database);
        insert_year(1);
        transaction.commit();
    }
    {
        Transaction transaction(*m_database);
        insert_year(2);
    }
    EXPECT_FALSE(in_transaction());
    EXPECT_EQ(count("grades_schoolyear"), 1);
}

TEST_F(TransactionTest, ReferencesAreCheckedAtCommitOnly) {
    // A dependant written before its target is fine inside one transaction.
    Transaction transaction(*m_database);
    // Year 7 does not exist yet. The deferred reference lets this stand until COMMIT, by which
    // time the next line has supplied it.
    insert_class(1, 7);
    insert_year(7);
    transaction.commit();
    EXPECT_EQ(count("grades_schoolclass"), 1);
}

TEST_F(TransactionTest, FailedCommitRollsBackEverythingAndLeavesTheConnectionUsable) {
    insert_year(1);
    {
        Transaction transaction(*m_database);
        insert_year(2);
        insert_class(1, 999);  // no such school year
        EXPECT_THROW(transaction.commit(), db::DatabaseError);
        EXPECT_FALSE(in_transaction());
    }
    EXPECT_EQ(count("grades_schoolyear"), 1);
    EXPECT_EQ(count("grades_schoolclass"), 0);

    insert_class(1, 1);
    {
        // Deleting a year that a class still names fails at COMMIT as well.
        Transaction transaction(*m_database);
        m_database->exec("DELETE FROM grades_schoolyear WHERE id = 1");
        EXPECT_THROW(transaction.commit(), db::DatabaseError);
    }
    EXPECT_EQ(count("grades_schoolyear"), 1);

    Transaction next(*m_database);
    insert_year(3);
    next.commit();
    EXPECT_EQ(count("grades_schoolyear"), 2);
}

TEST_F(TransactionTest, SecondWriterWaitsForTheFirstInsteadOfFailing) {
    auto other = open_database(m_dir.path() / "pennrix.sqlite3");
    std::atomic<bool> first_committing = false;
    // Held by pointer so that it can be destroyed at a chosen point, after the thread that uses it
    // has ended.
    auto first = std::make_unique<Transaction>(*m_database);
    insert_year(1);
    std::thread finisher([&] {
        // 300 ms is far below the busy timeout of 5000 ms, so the second writer waits and does not
        // give up.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        // Set before commit() because the lock is released inside it. Set afterwards, the second
        // writer could get through first and still read false.
        first_committing = true;
        first->commit();
    });
    {
        Transaction second(*other);
        // Had BEGIN not taken the write lock, it would have returned at once.
        EXPECT_TRUE(first_committing);
        other->exec(
            "INSERT INTO grades_schoolyear (name, starts_on, ends_on, is_active) "
            "VALUES ('2027/28', '2027-09-06', '2028-07-07', 0)");
        second.commit();
    }
    // The thread reaches first by reference, so it must end before the reset.
    finisher.join();
    first.reset();
    EXPECT_EQ(count("grades_schoolyear"), 2);
}

}  // namespace
}  // namespace pennrix::db
