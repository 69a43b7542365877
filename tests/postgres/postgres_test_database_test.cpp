#include "support/postgres_test_database.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace pennrix::testing {
namespace {

using ::testing::HasSubstr;

// A connection of the test's own, to look at the databases from outside.
class Session {
  public:
    explicit Session(const std::string& conninfo) : m_connection(PQconnectdb(conninfo.c_str())) {
        if (PQstatus(m_connection) != CONNECTION_OK) {
            std::string message = PQerrorMessage(m_connection);
            PQfinish(m_connection);
            throw std::runtime_error(message);
        }
    }
    ~Session() { PQfinish(m_connection); }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // The first column of the first row ("NULL" for a null), with text parameters $1, $2, ...;
    // throws with the server's message.
    std::string value(const std::string& sql, const std::vector<std::string>& parameters = {}) {
        std::vector<const char*> values;
        for (const std::string& parameter : parameters)
            values.push_back(parameter.c_str());
        PGresult* result = PQexecParams(m_connection, sql.c_str(), static_cast<int>(values.size()),
                                        nullptr, values.data(), nullptr, nullptr, 0);
        ExecStatusType status = PQresultStatus(result);
        if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
            std::string message = PQresultErrorMessage(result);
            PQclear(result);
            throw std::runtime_error(message);
        }
        std::string first;
        if (status == PGRES_TUPLES_OK && PQntuples(result) > 0)
            first = PQgetisnull(result, 0, 0) ? "NULL" : PQgetvalue(result, 0, 0);
        PQclear(result);
        return first;
    }

    bool answers() {
        try {
            return value("SELECT 1") == "1";
        } catch (const std::runtime_error&) {
            return false;
        }
    }

  private:
    PGconn* m_connection;
};

std::string server_conninfo(const PostgresTestDatabase& database) {
    return "host='" + database.socket_dir() + "' user='" + database.user() + "' dbname=postgres";
}

// Sets an environment variable for one scope and puts the old value back afterwards.
class EnvironmentOverride {
  public:
    EnvironmentOverride(const char* name, const std::string& value) : m_name(name) {
        if (const char* old = std::getenv(name))
            m_old = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~EnvironmentOverride() {
        if (m_old)
            ::setenv(m_name, m_old->c_str(), 1);
        else
            ::unsetenv(m_name);
    }

  private:
    const char* m_name;
    std::optional<std::string> m_old;
};

class PostgresTestDatabaseTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!postgres_tests_enabled())
            GTEST_SKIP() << "runs only against the test server";
    }
};

TEST_F(PostgresTestDatabaseTest, ConnectsToAnEmptyUtf8DatabaseOfItsOwn) {
    PostgresTestDatabase database;
    Session session(database.conninfo());

    EXPECT_EQ(session.value("SELECT current_database()"), database.name());
    EXPECT_EQ(session.value("SELECT current_user"), database.user());
    EXPECT_EQ(database.socket_dir(), std::getenv("PENNRIX_TEST_POSTGRES_SOCKET"));
    EXPECT_EQ(session.value("SELECT pg_encoding_to_char(encoding) || ' ' || datcollate "
                            "FROM pg_database WHERE datname = current_database()"),
              "UTF8 C");
    EXPECT_EQ(session.value("SELECT count(*) FROM pg_tables WHERE schemaname = 'public'"), "0");
}

TEST_F(PostgresTestDatabaseTest, KeepsTwoDatabasesApart) {
    PostgresTestDatabase first;
    PostgresTestDatabase second;
    ASSERT_NE(first.name(), second.name());
    Session in_first(first.conninfo());
    Session in_second(second.conninfo());

    in_first.value("CREATE TABLE marks (points integer)");
    in_first.value("INSERT INTO marks VALUES (7)");

    EXPECT_EQ(in_second.value("SELECT to_regclass('marks')"), "NULL");
    in_second.value("CREATE TABLE marks (points integer)");
    EXPECT_EQ(in_second.value("SELECT count(*) FROM marks"), "0");
    EXPECT_EQ(in_first.value("SELECT count(*) FROM marks"), "1");
}

TEST_F(PostgresTestDatabaseTest, DropsTheDatabaseAlsoWithAConnectionLeftOpen) {
    std::optional<PostgresTestDatabase> database(std::in_place);
    const std::string name = database->name();
    const std::string outside = server_conninfo(*database);
    Session left_open(database->conninfo());
    ASSERT_TRUE(left_open.answers());

    database.reset();

    Session server(outside);
    EXPECT_EQ(server.value("SELECT count(*) FROM pg_database WHERE datname = $1", {name}), "0");
    EXPECT_FALSE(left_open.answers());
}

TEST_F(PostgresTestDatabaseTest, ReportsWhyItCannotReachTheServer) {
    struct Case {
        std::string socket_dir;
        std::string message_part;
    };
    const std::vector<Case> cases = {
        {"", "PENNRIX_TEST_POSTGRES_SOCKET is not set"},
        // libpq's own message names the socket it tried.
        {"/nonexistent-pennrix-socket", "\"/nonexistent-pennrix-socket/.s.PGSQL.5432\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.socket_dir);
        EnvironmentOverride socket("PENNRIX_TEST_POSTGRES_SOCKET", c.socket_dir);
        EXPECT_THAT([] { PostgresTestDatabase database; },
                    ::testing::ThrowsMessage<std::runtime_error>(HasSubstr(c.message_part)));
    }
}

}  // namespace
}  // namespace pennrix::testing
