#include "maintenance/backup/backup_archive.h"

#include <ctime>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "config/version.h"
#include "core/date_time.h"
#include "core/durable_files.h"
#include "core/files.h"
#include "core/zip_archive.h"
#include "db/snapshot.h"
#include "maintenance/backup/backup_error.h"
#include "maintenance/backup/backup_settings.h"

namespace pennrix::maintenance {

namespace fs = std::filesystem;

namespace {

// Local date and time to the second without offset: "2026-10-06T14:05:09".
std::string local_iso_now() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // Fills the local struct instead of the static buffer that localtime shares between threads.
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return text;
}

std::string backup_info() {
    // The ordered variant writes the keys in the order set here; plain json would sort them.
    nlohmann::ordered_json info;
    info["format"] = 1;
    info["app"] = "Pennrix";
    info["app_version"] = std::string(config::APP_VERSION);
    info["created_at"] = local_iso_now();
    return info.dump(1, ' ', false);
}

// Files below the media folder by their relative path with "/" separators, in ascending order.
std::vector<std::pair<std::string, fs::path>> media_files(const fs::path& media_root) {
    std::vector<std::pair<std::string, fs::path>> files;
    // A missing media folder counts as no files; the iterator below would throw on it.
    if (!fs::is_directory(media_root))
        return files;
    for (const auto& entry : fs::recursive_directory_iterator(media_root)) {
        // Directories get no entry of their own, so empty ones do not appear in the backup.
        if (entry.is_regular_file())
            files.emplace_back(entry.path().lexically_relative(media_root).generic_string(),
                               entry.path());
    }
    // Directory iteration has no specified order; sorting makes the order of entries repeatable.
    std::sort(files.begin(), files.end());
    return files;
}

void write_members(const config::Settings& settings, const fs::path& database_copy,
                   const fs::path& archive, const std::string& password) {
    db::consistent_copy(settings.database_path, database_copy);
    core::ZipWriter zip(archive);
    zip.encrypt_with(password);
    zip.add_bytes("backup-info.json", backup_info());
    zip.add_file("pennrix.sqlite3", database_copy);
    for (const auto& [name, path] : media_files(settings.media_root))
        zip.add_file("media/" + name, path);
    zip.close();
}

}  // namespace

const char* const PASSWORD_NOT_ENTERED =
    "Die Sicherungen sind mit einem Passwort geschützt, das seit dem Start noch nicht eingegeben "
    "wurde. Bitte auf der Seite „Sicherung & Updates“ eingeben.";

void write_backup_archive(const config::Settings& settings, const fs::path& archive,
                          const std::string& password) {
    fs::path work;
    try {
        work = core::create_temp_dir("pennrix-backup-");
    } catch (const std::exception& error) {
        throw BackupError("Das Backup konnte nicht angelegt werden (" + std::string(error.what()) +
                          ").");
    }
    fs::path partial = archive;
    partial += ".unfertig";
    try {
        write_members(settings, work / "pennrix.sqlite3", partial, password);
        core::rename_durably(partial, archive);
        core::remove_all_quietly(work);
    } catch (const db::SnapshotFailed& error) {
        core::remove_all_quietly(work);
        core::remove_all_quietly(partial);
        throw BackupError(error.what());
    } catch (const std::exception& error) {
        core::remove_all_quietly(work);
        core::remove_all_quietly(partial);
        throw BackupError("Das Backup konnte nicht geschrieben werden (" +
                          std::string(error.what()) + "). Ist genug Speicherplatz frei?");
    }
}

fs::path create_backup_zip(const config::Settings& settings) {
    const ArchivePassword password = archive_password(settings);
    if (!password.known)
        throw BackupError(PASSWORD_NOT_ENTERED);
    fs::path folder;
    try {
        folder = core::create_temp_dir("pennrix-backup-");
    } catch (const std::exception& error) {
        throw BackupError("Das Backup konnte nicht angelegt werden (" + std::string(error.what()) +
                          ").");
    }
    const fs::path archive = folder / ("Pennrix-Backup-" + core::file_time_stamp() + ".zip");
    try {
        write_backup_archive(settings, archive, *password.known);
    } catch (const BackupError&) {
        core::remove_all_quietly(folder);
        throw;
    }
    return archive;
}

}  // namespace pennrix::maintenance
