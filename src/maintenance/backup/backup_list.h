// The entries of the backups folder as the maintenance page lists them.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "config/settings.h"

namespace pennrix::maintenance {

struct BackupEntry {
    std::string name;
    double size_mb = 0;  // MiB, rounded to one decimal place
    std::chrono::system_clock::time_point modified;
};

// Folders (with the summed size of their files) and ".zip" or ".sqlite3" files of the backups
// folder, newest first; entries whose status cannot be read are left out. Never throws for a
// missing folder (empty list).
std::vector<BackupEntry> list_local_backups(const config::Settings& settings);

}  // namespace pennrix::maintenance
