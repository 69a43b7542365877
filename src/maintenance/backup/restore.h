// Restoring a backup archive over the data folder, with the previous state kept aside.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "config/settings.h"

namespace pennrix::maintenance {

// The places where a restore changes the data folder, in order; tests use them to fail a step.
enum class RestoreStep {
    SetAsideDatabase,  // copy into the safety folder, then delete the live file and its -wal/-shm
    SetAsideMedia,     // move the media folder into the safety folder
    PlaceDatabase,     // move the restored database into place
    PlaceMedia,        // move the restored media folder into place
};

struct RestoreHooks {
    // Writes the uploaded archive to the given path as it arrives. Required.
    std::function<void(const std::filesystem::path&)> write_upload;
    // Closes the database connections the current request holds, before the file changes.
    std::function<void()> close_connections;
    // Called before each step that changes the data folder; a throw there counts as that step
    // failing (for tests).
    std::function<void(RestoreStep)> before_step;
    // The password an encrypted archive is read with; empty when the teacher gave none.
    std::string password;
};

// Checks the uploaded archive completely (ZIP, top-level "pennrix.sqlite3", member paths, SQLite
// header, integrity check, the migration ledger and the student table) before anything in the
// data folder changes, then moves the current database and media into
// "backups/vor-wiederherstellung-<time stamp>/" and puts the archive's in their place. Gives the
// safety folder's path. Throws BackupError with the teacher's message; when a step fails after
// the data folder began to change, the previous database and media are put back first. Restores
// run one at a time.
std::filesystem::path restore_backup(const config::Settings& settings, const RestoreHooks& hooks);

}  // namespace pennrix::maintenance
