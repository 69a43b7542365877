#include "app/load_demo_data_command.h"

#include <iostream>

#include "db/connection.h"

#include "app/configuration.h"
#include "app/database_steps.h"
#include "core/date_time.h"
#include "db/snapshot.h"
#include "db/startup_check.h"
#include "db/target.h"
#include "demo/demo_data.h"

namespace pennrix::app {

namespace {

void print_usage(std::ostream& out) {
    out << "Aufruf: pennrix " << LOAD_DEMO_DATA << " [--reset]\n\n"
        << LOAD_DEMO_DATA_HELP << "\n\n"
        << "Optionen:\n"
        << "  --reset     " << RESET_OPTION_HELP << "\n"
        << "  -h, --help  Diese Hilfe zeigen.\n";
}

int load(bool reset) {
    const auto settings = load_configuration();
    if (!settings)
        return 1;
    try {
        // The same checks and migrations as at every start, so the data land in a database this
        // program can serve.
        run_database_steps(*settings, std::cout);
        auto database = db::open_connection(db::database_target(*settings));
        const auto counts = demo::load_demo_data(*database, reset, core::Date::today());
        // The public demo's deletions of the day are gone with the reload; so go their copies.
        if (reset && settings->demo_mode)
            db::remove_older_snapshots(*settings, "vor-loeschen-", 0);
        std::cout << "Demo geladen: " << counts.classes << " Klassen, " << counts.students
                  << " Schüler, " << counts.results << " Noten." << std::endl;
        return 0;
    } catch (const demo::DemoDataRefused& refusal) {
        std::cerr << refusal.what() << std::endl;
    } catch (const db::DatabaseRefused& refusal) {
        std::cerr << refusal.what() << std::endl;
    } catch (const std::exception& error) {
        std::cerr << "Die Demo-Daten konnten nicht geladen werden: " << error.what() << std::endl;
    }
    return 1;
}

}  // namespace

int run_load_demo_data(std::span<const std::string_view> arguments) {
    bool reset = false;
    for (const std::string_view argument : arguments) {
        // Arguments count from left to right: "--reset --help" shows the help and loads nothing.
        if (argument == "--reset") {
            reset = true;
        } else if (argument == "--help" || argument == "-h") {
            print_usage(std::cout);
            return 0;
        } else {
            std::cerr << "Unbekannte Option: " << argument << "\n\n";
            print_usage(std::cerr);
            return 2;
        }
    }
    return load(reset);
}

}  // namespace pennrix::app
