// The backup archive: a consistent copy of the database and every media file in one ZIP.
#pragma once

#include <filesystem>
#include <string>

#include "config/settings.h"

namespace pennrix::maintenance {

// Writes "Pennrix-Backup-<time stamp>.zip" with "backup-info.json", "pennrix.sqlite3" and one
// "media/<path>" member per file below the media folder, in path order, into a new temporary
// folder "pennrix-backup-…" and gives the archive's path. The caller owns that folder and removes
// it. Throws BackupError (a full disk, an unreadable database); the folder is gone then.
// When a backup password is set, every member is encrypted with it; BackupError when the password
// has not been entered since the start.
std::filesystem::path create_backup_zip(const config::Settings& settings);

// The same archive at `archive`, each member encrypted with `password` unless it is empty. The
// file appears only once complete (written under a temporary name beside it, then renamed); the
// database copy goes through a temporary folder of its own. Throws BackupError.
void write_backup_archive(const config::Settings& settings, const std::filesystem::path& archive,
                          const std::string& password);

// The teacher's message when a password is set but not known in this run.
extern const char* const PASSWORD_NOT_ENTERED;

}  // namespace pennrix::maintenance
