// Automatic backups: an archive soon after the start when the grade book changed, then at most
// every 4 hours while changes are made, into "backups/" and the teacher's second folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "config/settings.h"
#include "maintenance/backup/auto_backup_state.h"
#include "maintenance/backup/book_fingerprint.h"

namespace pennrix::maintenance {

inline constexpr std::int64_t AUTO_BACKUP_INTERVAL_SECONDS = std::int64_t{4} * 60 * 60;

// Whether an archive is due: never for an unchanged or a still empty book; at the start for any
// change; later only once 4 hours have passed since the last one.
bool auto_backup_due(const AutoBackupState& state, const BookFingerprint& book, bool at_start,
                     std::int64_t now);

// Writes the archive when due, copies it into the second folder, rotates both places and records
// the outcome. Problems (a full disk, a vanished folder, a password not yet entered) become
// warnings in the state; nothing throws. Gives the archive written, if any.
std::optional<std::filesystem::path> run_auto_backup(const config::Settings& settings,
                                                     bool at_start, std::int64_t now);

// The automatic archives in "backups/", newest first.
std::vector<std::string> list_auto_backups(const config::Settings& settings);

// The newest automatic archive, in "backups/" or the second folder, that passes the restore's
// checks (an encrypted one: that it is a readable archive with a database); none when there is
// none. Never throws.
std::optional<std::filesystem::path> newest_good_auto_backup(const config::Settings& settings);

// Starts the background thread (local mode only, never in demo mode): the first run shortly after
// the start, then a check every few minutes.
void start_auto_backups(const config::Settings& settings);

}  // namespace pennrix::maintenance
