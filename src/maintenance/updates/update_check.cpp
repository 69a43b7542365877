/*
 * Asks the update feed for a newer version and keeps the answer as a JSON record in the data
 * folder. check_now creates the record with "available" off, lets read_feed add to it stage by
 * stage, turns an exception into an "error" text and then stores the result. check_on_startup
 * reads that stored record first and goes to the network only when it is old enough or unusable.
 */
#include "maintenance/updates/update_check.h"

#include <chrono>
#include <fstream>

#include "config/environment.h"
#include "config/version.h"
#include "core/crypto.h"
#include "core/date_time.h"
#include "core/text.h"
#include "maintenance/http_client.h"
#include "maintenance/updates/update_status.h"
#include "maintenance/updates/version_compare.h"

namespace pennrix::maintenance {

namespace fs = std::filesystem;
using nlohmann::ordered_json;

namespace {

constexpr std::size_t MAX_NOTES = 2000;
constexpr std::size_t MAX_ERROR = 200;
constexpr auto STARTUP_INTERVAL = std::chrono::hours(20);

// A feed value as text: missing and null are empty, other kinds as their JSON form.
std::string feed_text(const ordered_json& feed, const char* key) {
    // A version written as the JSON number 2 comes back as "2", so callers need not care how the
    // feed types its values.
    const auto found = feed.find(key);
    if (found == feed.end() || found->is_null())
        return "";
    return found->is_string() ? found->get<std::string>() : found->dump();
}

// Each early return leaves a usable record: first only the latest version, then the offer with its
// page address and notes, and last the package with digest and signature. Network and parse errors
// leave as exceptions for check_now to catch.
void read_feed(const config::Settings& settings, ordered_json& status) {
    HttpCall call;
    call.url = settings.update_feed_url;
    call.headers = {"User-Agent: Pennrix/" + std::string(config::APP_VERSION)};
    call.timeout_seconds = UPDATE_CHECK_TIMEOUT_SECONDS;
    call.follow_redirects = true;
    const ordered_json feed = ordered_json::parse(http_fetch_text(call));
    // Without this test an array would look like a feed that has no version, because find on it
    // gives end().
    if (!feed.is_object())
        throw std::runtime_error("Der Update-Feed ist kein JSON-Objekt.");

    const std::string version = core::trim(feed_text(feed, "version"));
    const std::string url = core::trim(feed_text(feed, "url"));
    if (version.empty())
        return;
    status["latest_version"] = version;
    // "latest_version" is already set, so the record names the feed's version even when nothing is
    // offered.
    if (!update_address_acceptable(settings, url) || !is_newer(version))
        return;
    status["available"] = true;
    status["url"] = url;
    status["notes"] = core::first_characters(feed_text(feed, "notes"), MAX_NOTES);
    const std::string package_url = core::trim(feed_text(feed, "package_url"));
    // The offer stays visible without the package fields when the package address is missing or
    // not acceptable.
    if (!update_address_acceptable(settings, package_url))
        return;
    status["package_url"] = package_url;
    status["sha256"] = core::ascii_lower(core::trim(feed_text(feed, "sha256")));
    status["signature"] = core::trim(feed_text(feed, "signature"));
}

// Replaced whole through a rename, so a reader never meets a half-written file.
void write_status(const config::Settings& settings, const ordered_json& status) {
    // The random part of the name keeps two checks running at once from writing to the same
    // partial file. It lies in the target's folder, so the rename stays within one file system.
    const fs::path target = update_status_path(settings);
    fs::path partial = target;
    partial += "." + core::random_alphanumeric(8) + ".unfertig";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out << status.dump(1, ' ', false);
        if (!out)
            return;
    }
    std::error_code error;
    fs::rename(partial, target, error);
    // After a failed rename the previous status file is still in place and only the partial one is
    // removed.
    if (error)
        fs::remove(partial, error);
}

}  // namespace

bool update_address_acceptable(const config::Settings& settings, std::string_view address) {
    return address.starts_with("https://") ||
           (settings.allow_insecure_update_urls && address.starts_with("http://"));
}

ordered_json check_now(const config::Settings& settings) {
    ordered_json status;
    // Set before the fetch, so a failed check also counts towards the start-up interval once it is
    // stored.
    status["checked_at"] = core::Timestamp::now().iso8601_utc();
    status["current_version"] = std::string(config::APP_VERSION);
    status["available"] = false;
    try {
        read_feed(settings, status);
    } catch (const std::exception& error) {
        status["error"] = core::first_characters(error.what(), MAX_ERROR);
    }
    try {
        write_status(settings, status);
    } catch (const std::exception&) {
        // A read-only data folder only costs the cached notice.
    }
    return status;
}

void check_on_startup(const config::Settings& settings) {
    const auto switched_off = config::env_value("PENNRIX_NO_UPDATE_CHECK");
    // A variable that is set but empty does not switch the check off.
    if (switched_off && !switched_off->empty())
        return;
    const ordered_json cached = cached_status(settings);
    const auto checked_at = cached.find("checked_at");
    if (checked_at != cached.end() && checked_at->is_string()) {
        if (auto last = core::Timestamp::parse_iso8601(checked_at->get<std::string>())) {
            // With a last check 19 hours ago this returns, with 21 hours it goes on. A missing or
            // unreadable time skips the comparison and leads to a new check.
            const auto elapsed = std::chrono::microseconds(
                core::Timestamp::now().microseconds_since_epoch - last->microseconds_since_epoch);
            if (elapsed < STARTUP_INTERVAL)
                return;
        }
    }
    check_now(settings);
}

}  // namespace pennrix::maintenance
