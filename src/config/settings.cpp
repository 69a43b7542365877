#include "config/settings.h"

#include "config/data_dir.h"
#include "config/environment.h"
#include "config/secret_key.h"
#include "core/text.h"

namespace pennrix::config {

namespace {

constexpr const char* DEFAULT_UPDATE_FEED_URL = "https://updates.pennrix.app/updates/latest.json";
constexpr long long ONE_YEAR_SECONDS = 31536000;

constexpr const char* DEMO_NEEDS_LOCAL = "PENNRIX_DEMO_MODE setzt PENNRIX_LOCAL_MODE=1 voraus.";
constexpr const char* KEY_REQUIRED = "TARVEN_SECRET_KEY muss in Produktion gesetzt sein";
constexpr const char* LOCAL_ONLY =
    "Pennrix (local-app) läuft nur mit PENNRIX_LOCAL_MODE=1 – es gibt keinen Login.";

// A URL that is neither absolute nor rooted is taken relative to the script-name prefix.
std::string resolve_url(std::string url, const std::optional<std::string>& script_name) {
    if (core::starts_with(url, "/") || core::starts_with(url, "http://") ||
        core::starts_with(url, "https://")) {
        return url;
    }
    // With the prefix "/app", "static/" becomes "/app/static/"; without a prefix it becomes
    // "/static/", so the result is rooted either way.
    return script_name.value_or("") + "/" + url;
}

void read_signing_key(Settings& settings) {
    auto configured = env_value("TARVEN_SECRET_KEY");
    // A variable that is set but empty is treated like an unset one, so it cannot become an empty
    // signing key.
    if (configured && !configured->empty()) {
        settings.secret_key = *configured;
    } else if (settings.local_mode) {
        settings.secret_key = load_or_create_secret_key(settings.data_dir);
    } else {
        throw ConfigRefused(KEY_REQUIRED);
    }
}

void read_web_settings(Settings& settings) {
    settings.allowed_hosts = env_list("TARVEN_ALLOWED_HOSTS", "localhost,127.0.0.1");
    settings.csrf_trusted_origins = env_list("TARVEN_CSRF_TRUSTED_ORIGINS", "");
    auto script_name = env_value("TARVEN_FORCE_SCRIPT_NAME");
    settings.script_name = normalize_script_name(
        script_name ? std::optional<std::string_view>(*script_name) : std::nullopt);
    settings.static_url =
        resolve_url(env_value("TARVEN_STATIC_URL").value_or("/static/"), settings.script_name);
    settings.media_url =
        resolve_url(env_value("TARVEN_MEDIA_URL").value_or("/media/"), settings.script_name);
}

void read_security_settings(Settings& settings) {
    // load_settings has already refused a start with neither local nor debug mode, so on its path
    // this is true just for demo mode without debug. The three values below take it as their
    // default, and each can be overridden by its own variable.
    settings.secure_default = !settings.debug && (!settings.local_mode || settings.demo_mode);
    settings.session_cookie_secure =
        env_bool("TARVEN_SESSION_COOKIE_SECURE", settings.secure_default);
    settings.csrf_cookie_secure = env_bool("TARVEN_CSRF_COOKIE_SECURE", settings.secure_default);
    settings.hsts_seconds =
        env_whole_number("TARVEN_HSTS_SECONDS", settings.secure_default ? ONE_YEAR_SECONDS : 0);
}

}  // namespace

std::string Settings::static_file_url(std::string_view path) const {
    return static_url + std::string(path);
}

Settings load_settings() {
    Settings settings;
    settings.local_mode = env_bool("PENNRIX_LOCAL_MODE", false);
    settings.demo_mode = env_bool("PENNRIX_DEMO_MODE", false);
    if (settings.demo_mode && !settings.local_mode)
        throw ConfigRefused(DEMO_NEEDS_LOCAL);

    settings.program_dir = program_dir();
    settings.data_dir = settings.local_mode ? local_data_dir() : settings.program_dir;

    settings.debug = env_bool("TARVEN_DEBUG", false);
    read_signing_key(settings);
    if (!settings.local_mode && !settings.debug)
        throw ConfigRefused(LOCAL_ONLY);

    read_web_settings(settings);
    settings.database_path = settings.data_dir / "pennrix.sqlite3";
    if (!settings.local_mode)
        settings.postgres = read_postgres_settings();
    settings.static_root = settings.data_dir / "staticfiles";
    settings.media_root = settings.data_dir / "media";
    if (settings.local_mode) {
        settings.update_feed_url =
            env_value("PENNRIX_UPDATE_FEED_URL").value_or(DEFAULT_UPDATE_FEED_URL);
    }
    settings.allow_insecure_update_urls = env_bool("PENNRIX_ALLOW_INSECURE_UPDATES", false);
    settings.ntfy_url = env_value("TARVEN_NTFY_URL").value_or("");
    read_security_settings(settings);
    return settings;
}

}  // namespace pennrix::config
