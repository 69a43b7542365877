// pennrix: without arguments the launcher; administrative sub-commands join as they are built.
#include <iostream>

int main(int argc, char** argv) {
    (void)argv;
    if (argc > 1) {
        std::cerr << "Unbekannter Befehl.\n";
        return 2;
    }
    return 0;
}
