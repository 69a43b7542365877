#include "db/target.h"

namespace pennrix::db {

DatabaseTarget database_target(const config::Settings& settings) {
    if (!settings.postgres)
        return settings.database_path;
    const auto& server = *settings.postgres;
    return ServerAddress{server.database, server.user, server.password, server.host, server.port,
                         ""};
}

}  // namespace pennrix::db
