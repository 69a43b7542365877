#include "maintenance/backup/auto_backup_state.h"

#include <mutex>

#include <nlohmann/json.hpp>

#include "core/durable_files.h"
#include "core/files.h"
#include "core/log.h"
#include "maintenance/backup/book_fingerprint.h"

namespace pennrix::maintenance {

namespace fs = std::filesystem;

namespace {

// The state file is written by the background thread and by downloads.
std::mutex g_state_mutex;

fs::path state_path(const config::Settings& settings) {
    return settings.data_dir / "auto_backup_state.json";
}

std::optional<std::int64_t> optional_number(const nlohmann::json& stored, const char* key) {
    if (stored.contains(key) && stored[key].is_number_integer())
        return stored[key].get<std::int64_t>();
    return std::nullopt;
}

AutoBackupState read_state(const config::Settings& settings) {
    AutoBackupState state;
    const auto bytes = core::read_file_bytes(state_path(settings));
    if (!bytes)
        return state;
    const auto stored = nlohmann::json::parse(*bytes, nullptr, false);
    if (!stored.is_object())
        return state;
    state.fingerprint = stored.value("fingerprint", "");
    state.written_at = optional_number(stored, "written_at");
    state.outside_at = optional_number(stored, "outside_at");
    state.outside_result_mark = optional_number(stored, "outside_result_mark").value_or(0);
    if (stored.contains("warnings") && stored["warnings"].is_array()) {
        for (const auto& warning : stored["warnings"]) {
            if (warning.is_string())
                state.warnings.push_back(warning.get<std::string>());
        }
    }
    return state;
}

void write_state(const config::Settings& settings, const AutoBackupState& state) {
    nlohmann::ordered_json stored;
    stored["fingerprint"] = state.fingerprint;
    if (state.written_at)
        stored["written_at"] = *state.written_at;
    if (state.outside_at)
        stored["outside_at"] = *state.outside_at;
    stored["outside_result_mark"] = state.outside_result_mark;
    stored["warnings"] = state.warnings;
    try {
        core::replace_file_durably(state_path(settings), stored.dump(1));
    } catch (const std::exception& error) {
        core::logger().warning(std::string("automatic backup state not written: ") + error.what());
    }
}

}  // namespace

AutoBackupState load_auto_backup_state(const config::Settings& settings) {
    std::lock_guard lock(g_state_mutex);
    return read_state(settings);
}

void update_auto_backup_state(const config::Settings& settings,
                              const std::function<void(AutoBackupState&)>& change) {
    std::lock_guard lock(g_state_mutex);
    AutoBackupState state = read_state(settings);
    change(state);
    write_state(settings, state);
}

void record_outside_backup(const config::Settings& settings, std::int64_t now) {
    std::int64_t mark = 0;
    try {
        mark = read_book_fingerprint(settings.database_path).result_mark;
    } catch (const std::exception&) {
        return;  // the archive holds whatever it holds; the reminder simply stays
    }
    update_auto_backup_state(settings, [&](AutoBackupState& state) {
        state.outside_at = now;
        state.outside_result_mark = mark;
    });
}

}  // namespace pennrix::maintenance
