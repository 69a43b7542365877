// pennrix: without arguments the launcher run_local; with a command name that administrative
// command.
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <string_view>
#include <vector>

#include "app/launcher.h"
#include "app/load_demo_data_command.h"
#include "core/allocator.h"

int main(int argc, char** argv) {
    // Every local time the program writes (file names, backup records) is Vienna time.
    setenv("TZ", "Europe/Vienna", 1);
    tzset();
    pennrix::core::configure_heap();
    if (argc == 1)
        return pennrix::app::run_local();
    const std::string_view command = argv[1];
    const std::vector<std::string_view> arguments(argv + 2, argv + argc);
    if (command == pennrix::app::LOAD_DEMO_DATA)
        return pennrix::app::run_load_demo_data(arguments);
    std::cerr << "Unbekannter Befehl: " << command << "\n"
              << "Befehle: " << pennrix::app::LOAD_DEMO_DATA << " [--reset]\n";
    return 2;
}
