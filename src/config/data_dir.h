// Where the program and the per-user data live.
#pragma once

#include <filesystem>

namespace pennrix::config {

// The program folder: the one holding "templates/grades" beside or above the executable, else the
// source tree the program was built from.
std::filesystem::path program_dir();

// The folder of the running executable; empty when it cannot be found.
std::filesystem::path executable_dir();

}  // namespace pennrix::config
