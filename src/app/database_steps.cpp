#include "app/database_steps.h"

#include "app/server_database.h"
#include "db/startup_check.h"

namespace pennrix::app {

void run_database_steps(const config::Settings& settings, std::ostream& out) {
    if (settings.postgres) {
        prepare_server_database(settings);
        return;
    }
    db::run_startup_database_steps(settings, out);
}

}  // namespace pennrix::app
