#include "app/configuration.h"

#include <filesystem>
#include <iostream>
#include <system_error>

#include "config/environment.h"

namespace pennrix::app {

std::optional<config::Settings> load_configuration() {
    if (!config::env_value("PENNRIX_LOCAL_MODE"))
        setenv("PENNRIX_LOCAL_MODE", "1", 1);
    try {
        return config::load_settings();
    } catch (const config::ConfigRefused& refusal) {
        std::cerr << refusal.what() << std::endl;
    } catch (const std::filesystem::filesystem_error& error) {
        std::cerr << "Der Datenordner kann nicht angelegt werden: " << error.what() << std::endl;
    } catch (const std::system_error& error) {
        // The key file cannot be read or written (a read-only or full disk): its reason, no crash.
        std::cerr << error.what() << std::endl;
    }
    return std::nullopt;
}

}  // namespace pennrix::app
