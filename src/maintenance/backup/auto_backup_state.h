// What the automatic backups remember between runs, and the newest archive outside the data
// folder that the frame's reminder counts from ("auto_backup_state.json" in the data folder).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "config/settings.h"

namespace pennrix::maintenance {

struct AutoBackupState {
    std::string fingerprint;                 // of the grade book at the last automatic archive
    std::optional<std::int64_t> written_at;  // seconds since the epoch
    // The newest archive that left the data folder (second folder or download), and the newest
    // result change it holds.
    std::optional<std::int64_t> outside_at;
    std::int64_t outside_result_mark = 0;
    std::vector<std::string> warnings;  // of the last run, for the maintenance page
};

// Defaults when the file is missing or unreadable. Never throws.
AutoBackupState load_auto_backup_state(const config::Settings& settings);
// Reads, changes and writes the state under one lock (the backup thread and downloads both write
// it); a failed write is logged, never thrown.
void update_auto_backup_state(const config::Settings& settings,
                              const std::function<void(AutoBackupState&)>& change);

// Notes a downloaded archive as the newest one outside the data folder.
void record_outside_backup(const config::Settings& settings, std::int64_t now);

}  // namespace pennrix::maintenance
