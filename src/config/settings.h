// The configuration, read once from the environment at start and never changed afterwards.
#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "config/postgres_settings.h"

namespace pennrix::config {

// The start is refused; the message goes to standard error and the process ends non-zero.
class ConfigRefused : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct Settings {
    bool local_mode = false;
    bool demo_mode = false;
    bool debug = false;
    // On for a public demo without debug mode: secure cookies and transport security.
    bool secure_default = false;

    std::filesystem::path program_dir;    // templates/ and static/ of the program
    std::filesystem::path data_dir;       // per-user data folder (local mode) or program_dir
    std::filesystem::path database_path;  // the SQLite file of local mode
    // The server that holds the grade book instead of the file: set by the configuration exactly
    // when local mode is off (tests also point a local-mode program at a test server).
    std::optional<PostgresSettings> postgres;
    std::filesystem::path static_root;  // collected static files
    std::filesystem::path media_root;   // uploaded files

    std::string secret_key;
    std::vector<std::string> allowed_hosts;
    std::vector<std::string> csrf_trusted_origins;
    std::optional<std::string> script_name;  // "/app" or none
    std::string static_url;                  // prefix applied when relative: "/static/"
    std::string media_url;                   // "/media/"
    std::string update_feed_url;             // local mode only
    bool allow_insecure_update_urls = false;
    std::string ntfy_url;
    bool session_cookie_secure = false;
    bool csrf_cookie_secure = false;
    long long hsts_seconds = 0;

    // Server errors are posted to the notification topic only outside debug mode.
    bool notifications_enabled() const { return !ntfy_url.empty() && !debug; }
    // Demo mode honours X-Forwarded-Proto; elsewhere a request is never secure.
    bool honours_forwarded_proto() const { return demo_mode; }
    // The static URL of a file below the static folder: "/static/" + path.
    std::string static_file_url(std::string_view path) const;
    std::filesystem::path backups_dir_path() const { return data_dir / "backups"; }
    // Large uploads while a request reads them: beside the media folder, so that storing one
    // there is a rename on the same file system.
    std::filesystem::path upload_spool_dir_path() const { return data_dir / "uploads"; }
};

// Reads every variable in the fixed order; throws ConfigRefused with the exact German message.
// In local mode creates the data folder with "media/" and the "secret_key" file; otherwise the
// data folder is the program folder, the key must come from TARVEN_SECRET_KEY and the database
// is the PostgreSQL server of the POSTGRES_* variables.
Settings load_settings();

// Boolean rule: unset gives the default; set is on only for "1", "on", "yes", "true" (any case).
bool env_bool(const char* name, bool default_value);
// List rule: split at commas, trim each piece, drop empty pieces.
std::vector<std::string> env_list(const char* name, std::string_view default_text);
// Prefix rule: "app/" -> "/app"; "", "/" and blanks -> none.
std::optional<std::string> normalize_script_name(std::optional<std::string_view> value);
// The per-user data folder (PENNRIX_DATA_DIR or the system's place), created with "media/".
std::filesystem::path local_data_dir();

}  // namespace pennrix::config
