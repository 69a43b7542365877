// pennrix: without arguments the launcher run_local; administrative sub-commands join later.
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <string_view>

#include "app/launcher.h"

int main(int argc, char** argv) {
    // Every local time the program writes (file names, backup records) is Vienna time.
    setenv("TZ", "Europe/Vienna", 1);
    tzset();
    if (argc == 1)
        return pennrix::app::run_local();
    std::cerr << "Unbekannter Befehl: " << std::string_view(argv[1]) << "\n";
    return 2;
}
