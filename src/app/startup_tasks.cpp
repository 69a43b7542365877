#include "app/startup_tasks.h"

#include <functional>
#include <thread>
#include <vector>

#include "maintenance/backup/auto_backup.h"
#include "maintenance/updates/update_check.h"

namespace pennrix::app {

namespace {

using StartupTask = std::function<void(const config::Settings&)>;

// The tasks that run once per start. The update check belongs to the installed program; the
// development mode outside local mode has no update feed.
std::vector<StartupTask> startup_tasks(const config::Settings& settings) {
    if (!settings.local_mode)
        return {};
    return {maintenance::check_on_startup};
}

}  // namespace

void start_background_tasks(const config::Settings& settings) {
    for (StartupTask& task : startup_tasks(settings)) {
        std::thread([task = std::move(task), settings] { task(settings); }).detach();
    }
    maintenance::start_auto_backups(settings);
}

}  // namespace pennrix::app
