#include "maintenance/backup/auto_backup.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <functional>
#include <thread>

#include "core/durable_files.h"
#include "core/files.h"
#include "core/log.h"
#include "core/zip_archive.h"
#include "db/data_gate.h"
#include "db/snapshot.h"
#include "maintenance/backup/auto_backup_rotation.h"
#include "maintenance/backup/backup_archive.h"
#include "maintenance/backup/backup_error.h"
#include "maintenance/backup/backup_settings.h"
#include "maintenance/backup/restore_checks.h"

namespace pennrix::maintenance {

namespace fs = std::filesystem;

namespace {

constexpr auto FIRST_RUN_DELAY = std::chrono::seconds(20);
constexpr auto CHECK_PAUSE = std::chrono::minutes(5);
constexpr std::string_view PARTIAL_SUFFIX = ".unfertig";

// Copies the finished archive into the second folder, complete or not at all.
void copy_to_second_folder(const fs::path& archive, const fs::path& folder) {
    fs::path partial = folder / archive.filename();
    partial += PARTIAL_SUFFIX;
    try {
        fs::copy_file(archive, partial, fs::copy_options::overwrite_existing);
        core::sync_file(partial);
        core::rename_durably(partial, folder / archive.filename());
    } catch (...) {
        core::remove_all_quietly(partial);
        throw;
    }
}

std::vector<std::string> archive_names_in(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (is_auto_backup_name(name) && entry.is_regular_file(error))
            names.push_back(name);
    }
    return names;
}

// Rotation, and the partial copies a run cut short (a crash, a pulled stick) left behind: only
// this thread writes archives of that name, so none is in progress now.
void rotate(const fs::path& folder) {
    std::vector<std::string> removed = archives_to_remove(archive_names_in(folder));
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (name.ends_with(PARTIAL_SUFFIX) &&
            is_auto_backup_name(name.substr(0, name.size() - PARTIAL_SUFFIX.size())) &&
            entry.is_regular_file(error))
            removed.push_back(name);
    }
    for (const std::string& name : removed) {
        std::error_code ignored;
        fs::remove(folder / name, ignored);
    }
}

std::string reason_of(const std::exception& error) {
    if (const auto* file_error = dynamic_cast<const fs::filesystem_error*>(&error))
        return file_error->code().message();
    return error.what();
}

struct RunOutcome {
    std::optional<fs::path> archive;
    bool copied_outside = false;
    std::vector<std::string> warnings;
};

void copy_outside(const fs::path& archive, const fs::path& second, RunOutcome& outcome) {
    std::error_code error;
    if (!fs::is_directory(second, error)) {
        outcome.warnings.push_back("Der zweite Sicherungsordner „" + second.string() +
                                   "“ ist nicht erreichbar. Die Sicherung liegt nur in diesem "
                                   "Computer.");
        return;
    }
    try {
        copy_to_second_folder(archive, second);
        rotate(second);
        outcome.copied_outside = true;
    } catch (const std::exception& failure) {
        outcome.warnings.push_back("Die Sicherung konnte nicht in den zweiten Ordner „" +
                                   second.string() + "“ kopiert werden (" + reason_of(failure) +
                                   "). Ist dort genug Platz frei?");
    }
}

RunOutcome write_and_copy(const config::Settings& settings, std::int64_t now) {
    RunOutcome outcome;
    const ArchivePassword password = archive_password(settings);
    if (!password.known) {
        outcome.warnings.push_back("Automatische Sicherungen sind ausgesetzt: " +
                                   std::string(PASSWORD_NOT_ENTERED));
        return outcome;
    }
    fs::path archive;
    try {
        archive = db::backups_dir(settings) / auto_backup_name(now);
        write_backup_archive(settings, archive, *password.known);
    } catch (const std::exception& error) {
        outcome.warnings.push_back("Die automatische Sicherung konnte nicht geschrieben werden (" +
                                   reason_of(error) + ").");
        return outcome;
    }
    rotate(archive.parent_path());
    outcome.archive = archive;
    const fs::path second = load_backup_settings(settings).second_folder;
    if (!second.empty())
        copy_outside(archive, second, outcome);
    return outcome;
}

}  // namespace

bool auto_backup_due(const AutoBackupState& state, const BookFingerprint& book, bool at_start,
                     std::int64_t now) {
    if (book.text == state.fingerprint)
        return false;
    if (book.empty && state.fingerprint.empty())
        return false;
    if (at_start || !state.written_at)
        return true;
    return now - *state.written_at >= AUTO_BACKUP_INTERVAL_SECONDS;
}

std::optional<fs::path> run_auto_backup(const config::Settings& settings, bool at_start,
                                        std::int64_t now) {
    // A restore or data import waits until the copy is taken, and none runs while it is: a
    // connection to a file swapped away would remove the new file's journal when it closes.
    const db::DataGate::Pass pass(db::data_gate(), db::DataGate::Access::Shared);
    BookFingerprint book;
    try {
        book = read_book_fingerprint(settings.database_path);
    } catch (const std::exception& error) {
        core::logger().warning(std::string("automatic backup: database not readable: ") +
                               error.what());
        return std::nullopt;
    }
    if (!auto_backup_due(load_auto_backup_state(settings), book, at_start, now))
        return std::nullopt;
    // The state is locked only to record the outcome: pages read it while the archive is written.
    const RunOutcome outcome = write_and_copy(settings, now);
    update_auto_backup_state(settings, [&](AutoBackupState& state) {
        state.warnings = outcome.warnings;
        if (!outcome.archive)
            return;
        state.fingerprint = book.text;
        state.written_at = now;
        if (outcome.copied_outside && (!state.outside_at || *state.outside_at <= now)) {
            state.outside_at = now;
            state.outside_result_mark = book.result_mark;
        }
    });
    return outcome.archive;
}

std::vector<std::string> list_auto_backups(const config::Settings& settings) {
    std::vector<std::string> names = archive_names_in(settings.backups_dir_path());
    std::sort(names.begin(), names.end(), std::greater<>());
    return names;
}

namespace {

bool is_good_archive(const fs::path& archive) {
    try {
        {
            const core::ZipReader reader(archive);
            if (!reader.contains("pennrix.sqlite3"))
                return false;
            if (reader.has_encrypted_members())
                return true;  // without the password, that is all one can know
        }
        const fs::path work = core::create_temp_dir("pennrix-restore-");
        struct RemoveWork {
            fs::path folder;
            ~RemoveWork() { core::remove_all_quietly(folder); }
        } remove_work{work};
        fs::copy_file(archive, work / "upload.zip");
        check_and_extract_upload(work, "");
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

std::optional<fs::path> newest_good_auto_backup(const config::Settings& settings) {
    std::vector<fs::path> archives;
    for (const fs::path& folder :
         {settings.backups_dir_path(), load_backup_settings(settings).second_folder}) {
        if (folder.empty())
            continue;
        for (const std::string& name : archive_names_in(folder))
            archives.push_back(folder / name);
    }
    std::sort(archives.begin(), archives.end(),
              [](const fs::path& a, const fs::path& b) { return a.filename() > b.filename(); });
    for (const fs::path& archive : archives) {
        if (is_good_archive(archive))
            return archive;
    }
    return std::nullopt;
}

void start_auto_backups(const config::Settings& settings) {
    if (!settings.local_mode || settings.demo_mode)
        return;
    std::thread([settings] {
        std::this_thread::sleep_for(FIRST_RUN_DELAY);
        bool at_start = true;
        for (;;) {
            run_auto_backup(settings, at_start, std::time(nullptr));
            at_start = false;
            std::this_thread::sleep_for(CHECK_PAUSE);
        }
    }).detach();
}

}  // namespace pennrix::maintenance
