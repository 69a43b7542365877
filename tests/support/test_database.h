// The database a test works on: the SQLite file it names, or, when the suite runs on the
// PostgreSQL engine (PENNRIX_TEST_ENGINE=postgres), a fresh database of its own on the test
// server whose socket folder PENNRIX_TEST_POSTGRES_SOCKET names, dropped when the test ends.
#pragma once

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>

#include "config/settings.h"
#include "db/connection.h"

namespace pennrix::testing {

inline bool postgres_engine_under_test() {
    const char* engine = std::getenv("PENNRIX_TEST_ENGINE");
    return engine != nullptr && std::string_view(engine) == "postgres";
}

class TestDatabase {
  public:
    explicit TestDatabase(std::filesystem::path sqlite_file) : m_file(std::move(sqlite_file)) {
        if (!postgres_engine_under_test())
            return;
        static std::atomic<int> counter = 0;
        std::random_device random;
        m_server = config::PostgresSettings{};
        m_server->database = "t_" + std::to_string(getpid()) + "_" + std::to_string(++counter) +
                             "_" + std::to_string(random() % 100000);
        m_server->user = "pennrix_test";
        const char* socket = std::getenv("PENNRIX_TEST_POSTGRES_SOCKET");
        if (socket == nullptr || *socket == '\0')
            throw std::runtime_error("PENNRIX_TEST_POSTGRES_SOCKET is not set");
        m_server->host = socket;
        administer("CREATE DATABASE \"" + m_server->database + "\" TEMPLATE template0");
    }
    ~TestDatabase() {
        if (!m_server)
            return;
        try {
            administer("DROP DATABASE IF EXISTS \"" + m_server->database + "\" WITH (FORCE)");
        } catch (const std::exception&) {
            // A database left behind goes with the test server's folder.
        }
    }
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    bool on_postgres() const { return m_server.has_value(); }
    const std::optional<config::PostgresSettings>& server() const { return m_server; }
    db::DatabaseTarget target() const {
        if (!m_server)
            return m_file;
        return db::ServerAddress{m_server->database, m_server->user, std::nullopt,
                                 m_server->host, m_server->port, ""};
    }
    std::unique_ptr<db::Connection> open() const {
        return m_server ? db::open_connection(target()) : db::open_database(m_file);
    }
    // The settings of a program on this database: the file stays where it is; on the server the
    // program's database is this one.
    void apply_to(config::Settings& settings) const {
        if (m_server)
            settings.postgres = m_server;
    }

  private:
    void administer(const std::string& sql) const {
        auto admin = db::open_connection(db::ServerAddress{"postgres", m_server->user,
                                                           std::nullopt, m_server->host,
                                                           m_server->port, ""});
        admin->exec(sql);
    }

    std::filesystem::path m_file;
    std::optional<config::PostgresSettings> m_server;
};

}  // namespace pennrix::testing
