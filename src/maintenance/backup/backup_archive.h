// The backup archive: a consistent copy of the database and every media file in one ZIP.
#pragma once

#include <filesystem>

#include "config/settings.h"

namespace pennrix::maintenance {

// Writes "Pennrix-Backup-<time stamp>.zip" with "backup-info.json", "pennrix.sqlite3" and one
// "media/<path>" member per file below the media folder, in path order, into a new temporary
// folder "pennrix-backup-…" and gives the archive's path. The caller owns that folder and removes
// it. Throws BackupError (a full disk, an unreadable database); the folder is gone then.
std::filesystem::path create_backup_zip(const config::Settings& settings);

}  // namespace pennrix::maintenance
