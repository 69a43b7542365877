#include "db/snapshot.h"

#include "core/crypto.h"
#include "core/date_time.h"
#include "core/durable_files.h"

#include <sqlite3.h>
#include "db/connection.h"
#include "db/sqlite_engine.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace pennrix::db {

namespace {

constexpr int BUSY_TIMEOUT_MS = 5000;
// With the pause below, the retries add up to 5 seconds of sleep (50 times 100 ms), on top of any
// waiting inside SQLite.
constexpr int LOCK_RETRIES = 50;
constexpr auto LOCK_RETRY_PAUSE = std::chrono::milliseconds(100);
constexpr std::size_t PARTIAL_SUFFIX_LENGTH = 8;

std::string failure_message(const std::filesystem::path& target, std::string_view detail) {
    return "Die Sicherungskopie der Datenbank „" + target.filename().string() +
           "“ konnte nicht geschrieben werden (" + std::string(detail) +
           "). Ist genug Speicherplatz frei?";
}

// Clears the side files too, since an interrupted copy can leave a journal behind. Errors are
// dropped because the caller is already reporting the failure that matters.
void remove_copy(const std::filesystem::path& path) noexcept {
    std::error_code ignored;
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
        std::filesystem::remove(path.string() + suffix, ignored);
    }
}

// One step that copies every page under one read transaction: in WAL mode writers go on
// meanwhile, and unlike page-by-page steps the copy never restarts because of them.
void run_backup(db::Connection& source, db::Connection& destination) {
    sqlite3_backup* backup =
        sqlite3_backup_init(destination.sqlite_handle(), "main", source.sqlite_handle(), "main");
    if (backup == nullptr) {
        throw std::runtime_error(sqlite3_errmsg(destination.sqlite_handle()));
    }
    int step = sqlite3_backup_step(backup, -1);
    for (int retry = 0; (step == SQLITE_BUSY || step == SQLITE_LOCKED) && retry < LOCK_RETRIES;
         ++retry) {
        std::this_thread::sleep_for(LOCK_RETRY_PAUSE);
        step = sqlite3_backup_step(backup, -1);
    }
    const int finish = sqlite3_backup_finish(backup);
    if (step != SQLITE_DONE) {
        throw std::runtime_error(sqlite3_errstr(step));
    }
    if (finish != SQLITE_OK) {
        throw std::runtime_error(sqlite3_errstr(finish));
    }
}

void copy_into(const std::filesystem::path& from, const std::filesystem::path& to) {
    auto source_file = db::open_sqlite(from, SQLITE_OPEN_READONLY, BUSY_TIMEOUT_MS);
    db::Connection& source = *source_file;
    auto destination_file = db::open_sqlite(to, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, 0);
    db::Connection& destination = *destination_file;
    run_backup(source, destination);
    // The pages carry the live file's WAL mark; a copy must stand alone as one file.
    destination.exec("PRAGMA journal_mode = DELETE");
}

// The label becomes part of a file name, and a separator or ".." could lead out of the backups
// folder. Single dots pass: "v1.2" is accepted, "a..b" is not.
void check_label(std::string_view label) {
    const bool unsafe = label.empty() || label.find('/') != std::string_view::npos ||
                        label.find('\\') != std::string_view::npos ||
                        label.find("..") != std::string_view::npos;
    if (unsafe) {
        throw std::invalid_argument("snapshot label is not a plain file name part: " +
                                    std::string(label));
    }
}

// "2026-10-06_14-05-09": digits with the separators in their places.
bool is_time_stamp(std::string_view text) {
    constexpr std::string_view SHAPE = "0000-00-00_00-00-00";
    if (text.size() != SHAPE.size())
        return false;
    for (std::size_t i = 0; i < SHAPE.size(); ++i) {
        const bool digit = std::isdigit(static_cast<unsigned char>(text[i])) != 0;
        if (SHAPE[i] == '0' ? !digit : text[i] != SHAPE[i])
            return false;
    }
    return true;
}

// The label of a snapshot's file name, or nothing for any other name.
std::optional<std::string> snapshot_label(const std::string& file_name) {
    constexpr std::string_view EXTENSION = ".sqlite3";
    constexpr std::size_t STAMP = 19;
    if (!file_name.ends_with(EXTENSION))
        return std::nullopt;
    const std::string stem = file_name.substr(0, file_name.size() - EXTENSION.size());
    if (stem.size() < STAMP + 2 || stem[stem.size() - STAMP - 1] != '-' ||
        !is_time_stamp(std::string_view(stem).substr(stem.size() - STAMP)))
        return std::nullopt;
    return stem.substr(0, stem.size() - STAMP - 1);
}

}  // namespace

void remove_older_snapshots(const config::Settings& settings, std::string_view label_prefix,
                            std::size_t keep) {
    std::error_code error;
    std::map<std::string, std::vector<std::filesystem::path>> by_label;
    for (const auto& entry :
         std::filesystem::directory_iterator(settings.backups_dir_path(), error)) {
        if (!entry.is_regular_file(error))
            continue;
        const auto label = snapshot_label(entry.path().filename().string());
        if (label && label->starts_with(label_prefix))
            by_label[*label].push_back(entry.path());
    }
    for (auto& [label, files] : by_label) {
        // The time stamp ends every name of one label, so the name order is the time order.
        std::sort(files.begin(), files.end(), std::greater<>());
        for (std::size_t i = keep; i < files.size(); ++i)
            std::filesystem::remove(files[i], error);
    }
}

std::filesystem::path backups_dir(const config::Settings& settings) {
    auto path = settings.backups_dir_path();
    std::filesystem::create_directories(path);
    return path;
}

std::optional<std::filesystem::path> snapshot_database(const config::Settings& settings,
                                                       std::string_view label) {
    check_label(label);
    if (!std::filesystem::exists(settings.database_path)) {
        return std::nullopt;
    }
    const std::string file_name = std::string(label) + "-" + core::file_time_stamp() + ".sqlite3";
    // Built once without touching the disk, so that the failure message has a file name if
    // creating the folder fails.
    std::filesystem::path target = settings.backups_dir_path() / file_name;
    try {
        target = backups_dir(settings) / file_name;
    } catch (const std::filesystem::filesystem_error& error) {
        throw SnapshotFailed(failure_message(target, error.code().message()));
    }
    consistent_copy(settings.database_path, target);
    return target;
}

void consistent_copy(const std::filesystem::path& from, const std::filesystem::path& to) {
    // A name of its own per call: two requests copying to the same target at once (the same
    // snapshot label in the same second) must not write into or move each other's partial file.
    auto partial = to;
    // The partial file lies in the target's own folder, so the rename stays on one file system.
    partial += "." + core::random_alphanumeric(PARTIAL_SUFFIX_LENGTH) + ".unfertig";
    try {
        copy_into(from, partial);
        // Synced before the rename; otherwise a power cut could leave the final name on content
        // that never reached the disk.
        core::sync_file(partial);
        core::rename_durably(partial, to);
    } catch (const std::filesystem::filesystem_error& error) {
        remove_copy(partial);
        throw SnapshotFailed(failure_message(to, error.code().message()));
    } catch (const std::exception& error) {
        remove_copy(partial);
        throw SnapshotFailed(failure_message(to, error.what()));
    }
}

}  // namespace pennrix::db
