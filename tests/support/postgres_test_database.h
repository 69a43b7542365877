// Throwaway PostgreSQL databases for tests that run against the test run's own server.
#pragma once

#include <string>

struct pg_conn;

namespace pennrix::testing {

// True when this test process runs against PostgreSQL (PENNRIX_TEST_ENGINE=postgres).
bool postgres_tests_enabled();

// An empty database of its own on the test server, whose socket folder is
// PENNRIX_TEST_POSTGRES_SOCKET. Its name is unique across processes and runs, so tests may run
// in parallel and a database left behind by a crashed test never collides. It is dropped when
// the instance ends, together with any connection still open to it. Creating it throws
// std::runtime_error with libpq's message when the server is missing or refuses.
class PostgresTestDatabase {
  public:
    PostgresTestDatabase();
    ~PostgresTestDatabase();
    PostgresTestDatabase(const PostgresTestDatabase&) = delete;
    PostgresTestDatabase& operator=(const PostgresTestDatabase&) = delete;

    const std::string& name() const { return m_name; }
    const std::string& socket_dir() const { return m_socket_dir; }
    const std::string& user() const { return m_user; }
    // A libpq connection string for this database: host (the socket folder), user, dbname.
    std::string conninfo() const;

  private:
    std::string m_socket_dir;
    std::string m_user;
    std::string m_name;
    // Open to the server's "postgres" database for the whole lifetime, so that the drop does
    // not depend on a new connection succeeding at the end of a test.
    pg_conn* m_admin = nullptr;
};

}  // namespace pennrix::testing
