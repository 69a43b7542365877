// The database a test works on: the SQLite file it names, or, when the suite runs on the
// PostgreSQL engine (PENNRIX_TEST_ENGINE=postgres), a fresh database of its own on the test
// server whose socket folder PENNRIX_TEST_POSTGRES_SOCKET names, dropped when the test ends.
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "config/settings.h"
#include "db/connection.h"
#include "support/postgres_test_database.h"

namespace pennrix::testing {

class TestDatabase {
  public:
    explicit TestDatabase(std::filesystem::path sqlite_file) : m_file(std::move(sqlite_file)) {
        if (postgres_tests_enabled())
            m_server.emplace();
    }

    bool on_postgres() const { return m_server.has_value(); }
    db::DatabaseTarget target() const {
        if (!m_server)
            return m_file;
        return db::ServerAddress{m_server->name(), m_server->user(), std::nullopt,
                                 m_server->socket_dir(), "5432", ""};
    }
    std::unique_ptr<db::Connection> open() const {
        return m_server ? db::open_connection(target()) : db::open_database(m_file);
    }
    // Points the settings of a program at this database: on the server, the program's database
    // is this one; the file stays where the settings name it.
    void apply_to(config::Settings& settings) const {
        if (!m_server)
            return;
        config::PostgresSettings server;
        server.database = m_server->name();
        server.user = m_server->user();
        server.host = m_server->socket_dir();
        settings.postgres = server;
    }

    // A database that lives until the test process ends, for fixtures that hand out settings.
    static const TestDatabase& for_process(const std::filesystem::path& sqlite_file) {
        static std::vector<std::unique_ptr<TestDatabase>> kept;
        static std::mutex mutex;
        const std::lock_guard lock(mutex);
        kept.push_back(std::make_unique<TestDatabase>(sqlite_file));
        return *kept.back();
    }

  private:
    std::filesystem::path m_file;
    std::optional<PostgresTestDatabase> m_server;
};

}  // namespace pennrix::testing
