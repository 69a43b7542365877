/*
 * Reads the stored result of the last update check and corrects it against the running version.
 * The correction is made in the returned record only; the file keeps its content.
 */
#include "maintenance/updates/update_status.h"

#include "core/files.h"
#include "maintenance/updates/version_compare.h"

namespace pennrix::maintenance {

std::filesystem::path update_status_path(const config::Settings& settings) {
    return settings.data_dir / "update_status.json";
}

nlohmann::ordered_json cached_status(const config::Settings& settings) {
    auto content = core::read_file_bytes(update_status_path(settings));
    if (!content)
        return nlohmann::ordered_json::object();
    // A file that is half-written by a concurrent check reads as invalid and counts as none.
    auto status = nlohmann::ordered_json::parse(*content, nullptr, false);
    if (status.is_discarded() || !status.is_object())
        return nlohmann::ordered_json::object();

    const auto available = status.find("available");
    // The type is tested before get, which would throw on a value of another kind.
    if (available != status.end() && available->is_boolean() && available->get<bool>()) {
        const auto latest = status.find("latest_version");
        // A missing or non-text version becomes an empty text, which withdraws the offer below.
        const std::string version =
            latest != status.end() && latest->is_string() ? latest->get<std::string>() : "";
        // After an update to 1.3 a stored offer of 1.3 is no longer newer and is turned off.
        if (!is_newer(version))
            *available = false;
    }
    return status;
}

}  // namespace pennrix::maintenance
