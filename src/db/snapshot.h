// Consistent copies of the live database: the backups folder and labelled snapshots in it.
#pragma once

#include "config/settings.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string_view>

namespace pennrix::db {

// A copy could not be written (full disk, no permission); carries a German message for the
// teacher. The operation that needed the copy must not go on.
class SnapshotFailed : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// "backups/" in the data folder, created with its parents on every call.
// Throws std::filesystem::filesystem_error when it cannot be created.
std::filesystem::path backups_dir(const config::Settings& settings);

// Copies the live database to "backups/<label>-<time stamp>.sqlite3" and gives that path; gives
// no value (and writes nothing) when there is no database file yet. A snapshot with the same
// label in the same second replaces the earlier one. The label must not contain a path
// separator or ".." (std::invalid_argument). Throws SnapshotFailed when the copy fails.
std::optional<std::filesystem::path> snapshot_database(const config::Settings& settings,
                                                       std::string_view label);

// Removes all but the newest `keep` snapshots "<label>-<time stamp>.sqlite3" of every label that
// starts with `label_prefix`; other files and folders of the backups folder stay. For the public
// demo, where every visitor's deletion writes a snapshot that nobody ever needs. Failures to
// remove a file are ignored (the next call tries again).
void remove_older_snapshots(const config::Settings& settings, std::string_view label_prefix,
                            std::size_t keep);

// Copies the database at `from` through SQLite's online backup, from a connection of its own, so
// the copy is consistent while other connections write. The copy is a self-contained file
// (rollback journal, no -wal beside it); it appears at `to` only when complete and replaces a
// file there. Throws SnapshotFailed.
void consistent_copy(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace pennrix::db
