// The sub-command `pennrix load_demo_data [--reset]`: the demo data set for today.
#pragma once

#include <span>
#include <string_view>

namespace pennrix::app {

inline constexpr std::string_view LOAD_DEMO_DATA = "load_demo_data";
inline constexpr const char* LOAD_DEMO_DATA_HELP =
    "Legt fiktive Beispieldaten für die Demo an (mit --reset vorher alles löschen).";
inline constexpr const char* RESET_OPTION_HELP = "Vorhandene Daten vorher löschen.";

// Runs with the program's configuration (the server's data folder and database, migrated first).
// Exit status 0 after loading or --help, 1 when refused or failed (nothing changed), 2 for an
// unknown option. `arguments` are those after the command's name.
int run_load_demo_data(std::span<const std::string_view> arguments);

}  // namespace pennrix::app
