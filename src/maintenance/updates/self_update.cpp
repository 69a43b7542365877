/*
 * Carries an update from the status document to the restarted app. start_in_background claims the
 * progress object and runs the work on its own thread: prepare checks the status, downloads,
 * verifies and unpacks, and install_and_restart then hands over to the swap script and ends the
 * process. The running bundle is left alone until that script takes over, so a failure in prepare
 * leaves the installed app as it was. The phase or the failure text goes to the target's progress
 * object along the way.
 */
#include "maintenance/updates/self_update.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "config/data_dir.h"
#include "config/version.h"
#include "core/crypto.h"
#include "core/text.h"
#include "maintenance/http_client.h"
#include "maintenance/updates/bundle_check.h"
#include "maintenance/updates/swap.h"
#include "maintenance/updates/update_check.h"
#include "maintenance/updates/update_progress.h"
#include "maintenance/updates/update_signature.h"
#include "maintenance/updates/version_compare.h"

namespace pennrix::maintenance {

namespace fs = std::filesystem;
using nlohmann::ordered_json;

namespace {

// A missing key and a value that is not a string both read as empty, so callers test for empty
// only.
std::string text_of(const ordered_json& status, const char* key) {
    const auto found = status.find(key);
    return found != status.end() && found->is_string() ? found->get<std::string>() : "";
}

bool writable(const fs::path& path) {
    return ::access(path.c_str(), W_OK) == 0;
}

fs::path updates_dir(const config::Settings& settings) {
    const fs::path folder = settings.data_dir / "updates";
    fs::create_directories(folder);
    return folder;
}

// Runs on a thread without a caller to catch anything, so failures of prepare end up in the
// progress object. An UpdateFailed already has a finished sentence; other exceptions are wrapped
// in one.
void run_update(const UpdateTarget& target, const ordered_json& status) {
    fs::path new_bundle;
    try {
        new_bundle = prepare(target, status);
    } catch (const UpdateFailed& failure) {
        target.progress->fail(failure.what());
        return;
    } catch (const std::exception& failure) {
        target.progress->fail("Unerwarteter Fehler (" + std::string(failure.what()) + ").");
        return;
    }
    target.progress->set_phase("restart");
    // An install function set in the target takes the place of the real swap and restart.
    if (target.install)
        target.install(new_bundle);
    else
        install_and_restart(target.settings, *target.bundle, new_bundle);
}

}  // namespace

std::optional<fs::path> running_app_bundle() {
    const fs::path executable_folder = config::executable_dir();
    if (executable_folder.empty())
        return std::nullopt;
    std::error_code error;
    // Two steps up from the executable's folder: "/Applications/Pennrix.app/Contents/MacOS" gives
    // "/Applications/Pennrix.app". Links are resolved first, so a linked folder leads to the real
    // bundle.
    const fs::path bundle = fs::canonical(executable_folder, error).parent_path().parent_path();
    if (error || bundle.extension() != ".app")
        return std::nullopt;
    return bundle;
}

// The first condition that fails supplies the reason shown. prepare calls this again, so the
// answer also holds for the moment the update really starts.
Availability availability(const UpdateTarget& target, const ordered_json& status) {
    const auto available = status.find("available");
    if (available == status.end() || !available->is_boolean() || !available->get<bool>())
        return {false, "Kein Update verfügbar."};
    if (text_of(status, "package_url").empty())
        return {false, "Für diese Version gibt es nur den manuellen Download."};
    if (!target.bundle)
        return {false, "Automatische Updates gibt es nur in der installierten Mac-App."};
    const fs::path parent = target.bundle->parent_path();
    // The parent folder counts as well, because prepare creates its staging folder there.
    if (!writable(parent) || !writable(*target.bundle))
        return {false,
                "Keine Schreibrechte für " + parent.string() + " – bitte manuell aktualisieren."};
    return {true, ""};
}

bool start_in_background(const UpdateTarget& target, const ordered_json& status) {
    // Has to come before the thread starts: when the progress object refuses, no second update
    // runs beside the first.
    if (!target.progress->try_start(text_of(status, "latest_version")))
        return false;
    // The thread keeps its own copies: the request that started it ends at once.
    std::thread([target, status] { run_update(target, status); }).detach();
    return true;
}

// Reads the object that update_progress() gives, while the update writes to target.progress; the
// page sees a run only if both are the same object.
ordered_json progress() {
    return update_progress().snapshot();
}

// Hashes the package while writing it, so the file need not be read a second time. Returns
// normally only when the digest equals the expected one; a mismatch also deletes the file.
void download(const UpdateTarget& target, const std::string& url, const fs::path& destination,
              const std::string& expected_sha256) {
    if (!update_address_acceptable(target.settings, url))
        throw UpdateFailed("Die Update-Adresse ist nicht verschlüsselt (https) – abgebrochen.");
    core::Sha256 digest;
    try {
        std::ofstream out(destination, std::ios::binary | std::ios::trunc);
        if (!out)
            throw std::runtime_error("cannot write " + destination.string());
        std::uint64_t received = 0;
        HttpCall call;
        call.url = url;
        call.headers = {"User-Agent: Pennrix/" + std::string(config::APP_VERSION)};
        // No limit for the whole transfer is set, only for connecting and for stalling, so a large
        // package may take its time on a slow line.
        call.connect_timeout_seconds = DOWNLOAD_TIMEOUT_SECONDS;
        call.stall_timeout_seconds = DOWNLOAD_TIMEOUT_SECONDS;
        call.follow_redirects = true;
        BodyReceiver receiver;
        receiver.block_size = DOWNLOAD_BLOCK_SIZE;
        receiver.on_start = [&target](std::uint64_t total) {
            target.progress->start_download(total);
        };
        receiver.on_block = [&](std::string_view block) {
            received += block.size();
            // Counts what has really arrived instead of relying on the announced length. With a
            // limit of 100 bytes and blocks of 60, the second block brings the sum to 120 and is
            // refused before it is hashed or written.
            if (received > target.max_package_size)
                throw UpdateFailed("Das Update-Paket ist unerwartet groß – abgebrochen.");
            digest.update(block);
            out.write(block.data(), static_cast<std::streamsize>(block.size()));
            if (!out)
                throw std::runtime_error("cannot write " + destination.string());
            target.progress->set_done(received);
        };
        http_fetch(call, receiver);
        // Buffered bytes may reach the disk only on closing, so a full disk can show up as late as
        // this.
        out.close();
        if (!out)
            throw std::runtime_error("cannot write " + destination.string());
    } catch (const UpdateFailed&) {
        // Passed on unchanged; the handler below would wrap the finished sentence in a second one.
        throw;
    } catch (const std::exception& failure) {
        throw UpdateFailed("Download fehlgeschlagen (" + std::string(failure.what()) +
                           "). Bitte später erneut versuchen.");
    }
    target.progress->set_phase("verify");
    // The expected value is lower-cased first, so "AB12" in the status is compared as "ab12".
    if (digest.hex() != core::ascii_lower(expected_sha256)) {
        std::error_code ignored;
        fs::remove(destination, ignored);
        throw UpdateFailed(
            "Die Prüfsumme des Downloads stimmt nicht – abgebrochen, nichts wurde geändert.");
    }
}

fs::path prepare(const UpdateTarget& target, const ordered_json& status) {
    const Availability possible = availability(target, status);
    if (!possible.possible)
        throw UpdateFailed(possible.reason);
    const std::string version = text_of(status, "latest_version");
    const std::string sha256 = text_of(status, "sha256");
    if (!is_newer(version))
        throw UpdateFailed("Version " + version + " ist nicht neuer als die installierte " +
                           std::string(config::APP_VERSION) + ".");
    // Must precede the download: it ties the version to the checksum, and download then holds the
    // package to that checksum. The version also becomes part of file names only after this test.
    if (!signature_is_valid(version, sha256, text_of(status, "signature")))
        throw UpdateFailed("Die digitale Signatur des Updates ist ungültig – abgebrochen.");

    const fs::path package = updates_dir(target.settings) / ("Pennrix-" + version + ".zip");
    download(target, text_of(status, "package_url"), package, sha256);

    target.progress->set_phase("unpack");
    // For version 2.1.0 this is ".Pennrix-2.1.0-update" beside the app, in the folder that
    // availability found writable.
    const fs::path staging = target.bundle->parent_path() / (".Pennrix-" + version + "-update");
    // Clears what an earlier attempt at the same version left, so old files cannot mix with the
    // new bundle.
    fs::remove_all(staging);
    fs::create_directories(staging);
    const bool unpacked = unpack_package(package, staging);
    // The package is no longer needed whether or not unpacking worked, so it goes before the
    // result is looked at.
    fs::remove(package);
    const fs::path new_bundle = staging / "Pennrix.app";
    if (!unpacked || !fs::is_directory(new_bundle)) {
        fs::remove_all(staging);
        throw UpdateFailed("Das Update-Paket ließ sich nicht entpacken – abgebrochen.");
    }
    // Compares the bundle's own version with the announced one, so a package holding another
    // release is dropped together with its staging folder.
    if (!bundle_matches(new_bundle, version)) {
        fs::remove_all(staging);
        throw UpdateFailed("Das Update-Paket passt nicht zu Pennrix – abgebrochen.");
    }
    return new_bundle;
}

void install_and_restart(const config::Settings& settings, const fs::path& app,
                         const fs::path& new_app) {
    const fs::path updates = updates_dir(settings);
    // Removes the apps kept by earlier updates, so that the one now being replaced is the only one
    // left after the swap.
    for (const auto& entry : fs::directory_iterator(updates)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_directory() && name.starts_with("Pennrix-vorher-") && name.ends_with(".app"))
            fs::remove_all(entry.path());
    }
    SwapCall swap;
    swap.pid = getpid();
    swap.script = updates / "swap.sh";
    swap.log = updates / "update.log";
    swap.app = app;
    swap.new_app = new_app;
    // Named after the running version, which is the one being set aside, not after the new one.
    swap.keep_old = updates / ("Pennrix-vorher-" + std::string(config::APP_VERSION) + ".app");
    const auto data_override = std::getenv("PENNRIX_DATA_DIR");
    // A variable that is set but empty counts as not set.
    swap.direct = data_override != nullptr && data_override[0] != '\0';
    start_swap(swap);
    // The delay runs on a thread of its own, so this function returns at once and the "restart"
    // phase can still be read for 1.5 seconds.
    std::thread([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        // No orderly shutdown: the swap script waits for this process to be gone.
        std::_Exit(0);
    }).detach();
}

}  // namespace pennrix::maintenance
