#include "db/same_moment_readers.h"

#include <gtest/gtest.h>

#include "db_test_support.h"
#include "support/test_files.h"

namespace pennrix::db {
namespace {

using pennrix::testing::TempDir;
using testing::query_int;

class SameMomentReadersTest : public ::testing::Test {
  protected:
    void SetUp() override {
        writer = open_database(dir.path() / "pennrix.sqlite3");
        writer->exec("CREATE TABLE t (x INTEGER); INSERT INTO t VALUES (1), (2), (3)");
        request = open_database(dir.path() / "pennrix.sqlite3");
    }

    TempDir dir;
    std::unique_ptr<Connection> writer;
    std::unique_ptr<Connection> request;
};

TEST_F(SameMomentReadersTest, ReadTheStateTheTransactionTakesAndNoLaterCommit) {
    request->begin_read();
    // Committed before the state is taken: seen by all.
    writer->exec("INSERT INTO t VALUES (4)");
    const auto readers = open_readers_of_same_moment(*request, 2);
    ASSERT_EQ(readers.size(), 2u);
    writer->exec("INSERT INTO t VALUES (5)");
    EXPECT_EQ(query_int(*request, "SELECT count(*) FROM t"), 4);
    for (const auto& reader : readers)
        EXPECT_EQ(query_int(*reader, "SELECT count(*) FROM t"), 4);
}

TEST_F(SameMomentReadersTest, NoneWhereTheStateCannotBeShared) {
    // Outside a transaction every statement reads a state of its own.
    EXPECT_TRUE(open_readers_of_same_moment(*request, 2).empty());
    // A transaction that has read already took its state, perhaps before the latest commit.
    request->begin_read();
    EXPECT_EQ(query_int(*request, "SELECT count(*) FROM t"), 3);
    writer->exec("INSERT INTO t VALUES (4)");
    EXPECT_TRUE(open_readers_of_same_moment(*request, 2).empty());
    request->exec("ROLLBACK");
    // A writing transaction sees its own changes, which no other connection does.
    request->begin_write();
    request->exec("INSERT INTO t VALUES (5)");
    EXPECT_TRUE(open_readers_of_same_moment(*request, 2).empty());
    request->exec("ROLLBACK");
    request->begin_read();
    EXPECT_TRUE(open_readers_of_same_moment(*request, 0).empty());
}

}  // namespace
}  // namespace pennrix::db
