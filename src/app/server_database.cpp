#include "app/server_database.h"

namespace pennrix::app {

void prepare_server_database(const config::Settings& settings) {
    throw ServerDatabaseUnavailable("Die PostgreSQL-Datenbank " + settings.postgres->description() +
                                    " kann von dieser Ausgabe von Pennrix noch nicht verwendet "
                                    "werden.");
}

}  // namespace pennrix::app
