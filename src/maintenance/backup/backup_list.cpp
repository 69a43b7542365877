/*
 * Makes one pass over the backups folder, keeps the entries that count as backups and sorts them
 * by time. The iterator reports its errors as a code, so a missing folder ends the loop before its
 * first pass and gives an empty list.
 */
#include "maintenance/backup/backup_list.h"

#include <algorithm>
#include <cmath>

#include "core/files.h"

namespace pennrix::maintenance {

namespace fs = std::filesystem;

namespace {

constexpr double BYTES_PER_MIB = 1048576.0;

// The size test comes first because the subtraction would wrap around for a text shorter than the
// suffix. Case matters: "alt.ZIP" does not end with ".zip".
bool ends_with(const std::string& text, std::string_view suffix) {
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

std::vector<BackupEntry> list_local_backups(const config::Settings& settings) {
    std::vector<BackupEntry> entries;
    std::error_code error;
    for (auto it = fs::directory_iterator(settings.backups_dir_path(), error);
         !error && it != fs::directory_iterator(); it.increment(error)) {
        std::error_code status_error;
        const auto status = it->status(status_error);
        const auto modified = it->last_write_time(status_error);
        if (status_error)
            continue;
        const std::string name = it->path().filename().string();
        const bool counted =
            fs::is_directory(status) || (fs::is_regular_file(status) &&
                                         (ends_with(name, ".zip") || ends_with(name, ".sqlite3")));
        if (!counted)
            continue;
        const double mib = static_cast<double>(core::total_size(it->path())) / BYTES_PER_MIB;
        // Scaling by ten keeps one decimal place: 1,600,000 bytes are 1.526 MiB, become 15.26,
        // round to 15 and are listed as 1.5.
        entries.push_back(
            {name, std::round(mib * 10) / 10, std::chrono::file_clock::to_sys(modified)});
    }
    std::stable_sort(
        entries.begin(), entries.end(),
        [](const BackupEntry& a, const BackupEntry& b) { return a.modified > b.modified; });
    return entries;
}

}  // namespace pennrix::maintenance
