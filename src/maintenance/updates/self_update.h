// The one-click update: checks, download, unpacking and the swap of the installed app bundle.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "config/settings.h"
#include "maintenance/updates/update_progress.h"

namespace pennrix::maintenance {

// An expected failure of the update, with the German message the progress page shows.
class UpdateFailed : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

inline constexpr std::uint64_t MAX_PACKAGE_SIZE = 524288000;
inline constexpr std::size_t DOWNLOAD_BLOCK_SIZE = 262144;
inline constexpr long DOWNLOAD_TIMEOUT_SECONDS = 60;

// The installed bundle of a program that runs as the packaged app: three levels above the
// executable ("<bundle>/Contents/MacOS/Pennrix") when that folder's name ends in ".app". A
// program started from its build folder has none.
std::optional<std::filesystem::path> running_app_bundle();

// What an update works on: the settings, the installed bundle and how the swap starts.
struct UpdateTarget {
    explicit UpdateTarget(const config::Settings& settings,
                          std::optional<std::filesystem::path> bundle = running_app_bundle())
        : settings(settings), bundle(std::move(bundle)) {}

    const config::Settings& settings;
    std::optional<std::filesystem::path> bundle;
    std::uint64_t max_package_size = MAX_PACKAGE_SIZE;
    UpdateProgress* progress = &update_progress();
    // Starts the swap of the new bundle and ends the program (tests put a recorder here).
    std::function<void(const std::filesystem::path& new_bundle)> install;
};

struct Availability {
    bool possible = false;
    std::string reason;  // empty when possible
};
Availability availability(const UpdateTarget& target, const nlohmann::ordered_json& status);

// Starts the update of the status's version on a background thread; false when one is already
// running (nothing is started then).
bool start_in_background(const UpdateTarget& target, const nlohmann::ordered_json& status);

// A copy of the progress record.
nlohmann::ordered_json progress();

// Checks, downloads, verifies and unpacks the offered package next to the installed bundle;
// gives the new bundle's path. Throws UpdateFailed.
std::filesystem::path prepare(const UpdateTarget& target, const nlohmann::ordered_json& status);

// Streams `url` into `destination` with the digest computed on the way; throws UpdateFailed for
// an unencrypted address, a transfer failure, a package over the size limit and a digest
// mismatch (the file is deleted then).
void download(const UpdateTarget& target, const std::string& url,
              const std::filesystem::path& destination, const std::string& expected_sha256);

// Writes and starts the swap script, then ends the program 1.5 seconds later.
void install_and_restart(const config::Settings& settings, const std::filesystem::path& app,
                         const std::filesystem::path& new_app);

}  // namespace pennrix::maintenance
