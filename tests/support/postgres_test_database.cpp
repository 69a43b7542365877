#include "support/postgres_test_database.h"

#include <libpq-fe.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <stdexcept>
#include <string_view>

namespace pennrix::testing {

namespace {

constexpr const char* ENGINE_VARIABLE = "PENNRIX_TEST_ENGINE";
constexpr const char* SOCKET_VARIABLE = "PENNRIX_TEST_POSTGRES_SOCKET";
// The superuser that tests/postgres/test-server gives the server, trusted on its socket.
constexpr const char* TEST_USER = "pennrix_test";

// template0 never takes connections, so a copy of it cannot fail because another test is
// connected to the template. FILE_COPY beats WAL_LOG for a database this small: it copies the
// files instead of writing every page into the WAL, which matters most with many tests at once.
constexpr std::string_view CREATE_OPTIONS = " TEMPLATE template0 STRATEGY FILE_COPY";

// pid, a per-process counter and random bits: unique among parallel tests, and unlike a bare
// pid never the name of a database that a crashed test of an earlier run left behind.
std::string unique_database_name() {
    static std::atomic<unsigned> counter{0};
    static thread_local std::mt19937 random{std::random_device{}()};
    char name[64];
    std::snprintf(name, sizeof name, "pennrix_test_%ld_%u_%08x", static_cast<long>(::getpid()),
                  ++counter, static_cast<unsigned>(random()));
    return name;
}

// A value for a conninfo string, quoted so that spaces or quotes in a folder name stay in it.
std::string conninfo_value(std::string_view value) {
    std::string quoted = "'";
    for (char c : value) {
        if (c == '\'' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    quoted += '\'';
    return quoted;
}

// libpq's messages end in a newline; the exception's text reads better without it.
std::string trimmed(std::string message) {
    while (!message.empty() && (message.back() == '\n' || message.back() == ' '))
        message.pop_back();
    return message;
}

std::string quoted_identifier(PGconn* connection, const std::string& name) {
    char* escaped = PQescapeIdentifier(connection, name.data(), name.size());
    if (escaped == nullptr)
        throw std::runtime_error("PostgreSQL: " + trimmed(PQerrorMessage(connection)));
    std::string result = escaped;
    PQfreemem(escaped);
    return result;
}

// Runs one command; returns libpq's message on failure, an empty string on success.
std::string run_command(PGconn* connection, const std::string& sql) {
    PGresult* result = PQexec(connection, sql.c_str());
    std::string error;
    if (PQresultStatus(result) != PGRES_COMMAND_OK)
        error =
            trimmed(result != nullptr ? PQresultErrorMessage(result) : PQerrorMessage(connection));
    PQclear(result);
    return error;
}

}  // namespace

bool postgres_tests_enabled() {
    const char* engine = std::getenv(ENGINE_VARIABLE);
    return engine != nullptr && std::string_view(engine) == "postgres";
}

PostgresTestDatabase::PostgresTestDatabase() : m_user(TEST_USER), m_name(unique_database_name()) {
    const char* socket_dir = std::getenv(SOCKET_VARIABLE);
    if (socket_dir == nullptr || *socket_dir == '\0')
        throw std::runtime_error(std::string(SOCKET_VARIABLE) +
                                 " is not set: it names the test server's socket folder");
    m_socket_dir = socket_dir;

    const char* keywords[] = {"host", "user", "dbname", nullptr};
    const char* values[] = {m_socket_dir.c_str(), m_user.c_str(), "postgres", nullptr};
    std::unique_ptr<PGconn, decltype(&PQfinish)> admin(PQconnectdbParams(keywords, values, 0),
                                                       &PQfinish);
    if (PQstatus(admin.get()) != CONNECTION_OK)
        throw std::runtime_error("PostgreSQL: " + trimmed(PQerrorMessage(admin.get())));
    std::string error =
        run_command(admin.get(), "CREATE DATABASE " + quoted_identifier(admin.get(), m_name) +
                                     std::string(CREATE_OPTIONS));
    if (!error.empty())
        throw std::runtime_error("PostgreSQL: " + error);
    m_admin = admin.release();
}

PostgresTestDatabase::~PostgresTestDatabase() {
    // FORCE ends the connections a test left open, which would otherwise block the drop.
    std::string error;
    try {
        error = run_command(m_admin, "DROP DATABASE IF EXISTS " +
                                         quoted_identifier(m_admin, m_name) + " WITH (FORCE)");
    } catch (const std::exception& failure) {
        error = failure.what();
    }
    if (!error.empty())
        std::fprintf(stderr, "Test database %s was not dropped: %s\n", m_name.c_str(),
                     error.c_str());
    PQfinish(m_admin);
}

std::string PostgresTestDatabase::conninfo() const {
    return "host=" + conninfo_value(m_socket_dir) + " user=" + conninfo_value(m_user) +
           " dbname=" + conninfo_value(m_name);
}

}  // namespace pennrix::testing
