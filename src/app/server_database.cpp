#include "app/server_database.h"

#include "db/connection.h"
#include "db/migrations.h"
#include "db/target.h"

namespace pennrix::app {

void prepare_server_database(const config::Settings& settings) {
    std::unique_ptr<db::Connection> connection;
    try {
        connection = db::open_connection(db::database_target(settings));
    } catch (const db::DatabaseError& error) {
        // The client library's reason names host, port and database, never the password.
        throw ServerDatabaseUnavailable(
            "Die PostgreSQL-Datenbank " + settings.postgres->description() +
            " ist nicht erreichbar (" + error.what() + "). Pennrix startet nicht.");
    }
    db::migrate(*connection);
}

}  // namespace pennrix::app
