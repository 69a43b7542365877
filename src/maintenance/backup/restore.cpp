#include "maintenance/backup/restore.h"

#include <mutex>
#include <string>

#include "core/date_time.h"
#include "core/files.h"
#include "db/snapshot.h"
#include "db/write_generation.h"
#include "maintenance/backup/backup_error.h"
#include "maintenance/backup/restore_checks.h"

namespace pennrix::maintenance {

namespace fs = std::filesystem;

namespace {

// One restore at a time: two would set aside and replace the same files.
std::mutex g_restore_mutex;

// What the swap has done so far, so that a failure puts back exactly that.
struct SwapProgress {
    // Set when the copy in the safety folder is finished but before the live files are deleted, so
    // that a deletion failing halfway is undone too.
    bool database_removed = false;
    // Set before the move starts, so that a half-written database is also cleared away by
    // put_back.
    bool database_placed = false;
    // Set only after the move has succeeded: put_back deletes the live media folder when this is
    // true, and before the move that folder still holds the only copy.
    bool media_set_aside = false;
};

struct DataPaths {
    fs::path database;
    fs::path media;

    explicit DataPaths(const config::Settings& settings)
        : database(settings.database_path), media(settings.media_root) {}

    // SQLite appends its suffixes to the whole file name, so "pennrix.sqlite3" has
    // "pennrix.sqlite3-wal" beside it; replacing the extension would miss it.
    fs::path companion(const char* suffix) const { return fs::path(database.string() + suffix); }
};

// For a filesystem error only the system's message is taken, because what() usually carries the
// paths as well, which do not belong in a sentence for the teacher.
std::string reason_of(const std::exception& error) {
    if (const auto* file_error = dynamic_cast<const fs::filesystem_error*>(&error))
        return file_error->code().message();
    return error.what();
}

// A folder of its own per restore, also for two restores within one second.
fs::path create_safety_folder(const config::Settings& settings) {
    const fs::path base =
        db::backups_dir(settings) / ("vor-wiederherstellung-" + core::file_time_stamp());
    fs::path folder = base;
    // create_directory gives false for a folder that already exists, so a second restore with the
    // same stamp gets "…-2" and a third "…-3".
    for (int attempt = 2; !fs::create_directory(folder); ++attempt)
        folder = base.string() + "-" + std::to_string(attempt);
    return folder;
}

// The companions must go with the main file: SQLite would otherwise find the write-ahead log of
// one database beside another. Removing a file that is not there is no error, so this also works
// on a partly cleared folder.
void remove_database_files(const DataPaths& paths) {
    fs::remove(paths.database);
    fs::remove(paths.companion("-wal"));
    fs::remove(paths.companion("-shm"));
}

// Runs the four steps in the order of RestoreStep and throws at the first failure; the caller then
// hands the same progress to put_back.
void swap_in(const DataPaths& paths, const fs::path& extracted, const fs::path& safety,
             const RestoreHooks& hooks, SwapProgress& progress) {
    auto before = [&hooks](RestoreStep step) {
        if (hooks.before_step)
            hooks.before_step(step);
    };
    before(RestoreStep::SetAsideDatabase);
    if (fs::exists(paths.database)) {
        db::consistent_copy(paths.database, safety / "pennrix.sqlite3");
        progress.database_removed = true;
    }
    remove_database_files(paths);

    before(RestoreStep::SetAsideMedia);
    if (fs::exists(paths.media)) {
        core::move_path(paths.media, safety / "media");
        progress.media_set_aside = true;
    }

    before(RestoreStep::PlaceDatabase);
    progress.database_placed = true;
    core::move_path(extracted / "pennrix.sqlite3", paths.database);

    before(RestoreStep::PlaceMedia);
    // An archive without media is accepted; the line after the move then leaves an empty media
    // folder.
    if (fs::is_directory(extracted / "media"))
        core::move_path(extracted / "media", paths.media);
    fs::create_directories(paths.media);
}

// Puts the previous database and media back from the safety folder; false when that failed too.
bool put_back(const DataPaths& paths, const fs::path& safety, const SwapProgress& progress) {
    bool complete = true;
    // Database and media have separate try blocks, so a failure with one does not keep the other
    // from being put back.
    try {
        if (progress.database_removed || progress.database_placed) {
            remove_database_files(paths);
            // Without a copy in the safety folder there was no database before the restore, and
            // removing the placed one is the whole undo.
            if (fs::exists(safety / "pennrix.sqlite3"))
                db::consistent_copy(safety / "pennrix.sqlite3", paths.database);
        }
    } catch (const std::exception&) {
        complete = false;
    }
    try {
        if (progress.media_set_aside) {
            fs::remove_all(paths.media);
            core::move_path(safety / "media", paths.media);
        }
        fs::create_directories(paths.media);
    } catch (const std::exception&) {
        complete = false;
    }
    return complete;
}

}  // namespace

fs::path restore_backup(const config::Settings& settings, const RestoreHooks& hooks) {
    std::lock_guard lock(g_restore_mutex);
    fs::path work;
    try {
        work = core::create_temp_dir("pennrix-restore-");
    } catch (const std::exception& error) {
        throw BackupError("Die Wiederherstellung konnte nicht vorbereitet werden (" +
                          reason_of(error) + ").");
    }
    struct RemoveWork {
        fs::path folder;
        ~RemoveWork() { core::remove_all_quietly(folder); }
    } remove_work{work};

    try {
        hooks.write_upload(work / "upload.zip");
    } catch (const std::exception& error) {
        throw BackupError("Die hochgeladene Datei konnte nicht gespeichert werden (" +
                          reason_of(error) + ").");
    }
    const fs::path extracted = check_and_extract_upload(work, hooks.password);

    fs::path safety;
    try {
        safety = create_safety_folder(settings);
    } catch (const std::exception& error) {
        throw BackupError("Der Sicherheitsordner konnte nicht angelegt werden (" +
                          reason_of(error) + "). Es wurde nichts verändert.");
    }
    if (hooks.close_connections)
        hooks.close_connections();

    const DataPaths paths(settings);
    SwapProgress progress;
    // Whatever the swap leaves in place, values computed from the file before are no longer its.
    struct Replaced {
        ~Replaced() { db::note_database_replaced(); }
    } replaced;
    try {
        swap_in(paths, extracted, safety, hooks, progress);
    } catch (const std::exception& error) {
        const std::string failure =
            "Die Wiederherstellung ist fehlgeschlagen (" + reason_of(error) + ").";
        if (put_back(paths, safety, progress))
            throw BackupError(failure + " Der vorherige Stand wurde wiederhergestellt.");
        throw BackupError(failure +
                          " Der vorherige Stand ließ sich nicht vollständig zurücklegen; er liegt "
                          "im Ordner „" +
                          safety.string() + "“.");
    }
    return safety;
}

}  // namespace pennrix::maintenance
