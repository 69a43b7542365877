#include "app/server_database.h"

#include "db/migrations.h"

namespace pennrix::app {

db::DatabaseTarget database_target(const config::Settings& settings) {
    if (!settings.postgres)
        return settings.database_path;
    const config::PostgresSettings& postgres = *settings.postgres;
    db::ServerAddress address;
    address.database = postgres.database;
    address.user = postgres.user;
    address.password = postgres.password;
    address.host = postgres.host;
    address.port = std::to_string(postgres.port);
    return address;
}

void prepare_server_database(const config::Settings& settings) {
    std::unique_ptr<db::Connection> connection;
    try {
        connection = db::open_connection(database_target(settings));
    } catch (const db::DatabaseError& error) {
        // The client library's reason names host, port and database, never the password.
        throw ServerDatabaseUnavailable(
            "Die PostgreSQL-Datenbank " + settings.postgres->description() +
            " ist nicht erreichbar (" + error.what() + "). Pennrix startet nicht.");
    }
    db::migrate(*connection);
}

}  // namespace pennrix::app
