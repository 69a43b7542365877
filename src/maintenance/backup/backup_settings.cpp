#include "maintenance/backup/backup_settings.h"

#include <openssl/evp.h>

#include <mutex>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "core/crypto.h"
#include "core/durable_files.h"
#include "core/files.h"

namespace pennrix::maintenance {

namespace {

// OWASP's recommendation for PBKDF2-HMAC-SHA256 (2023): a guess costs a quarter second here.
constexpr int PBKDF2_ITERATIONS = 600000;
constexpr std::size_t SALT_BYTES = 16;
constexpr std::size_t HASH_BYTES = 32;

std::mutex g_password_mutex;
std::optional<std::string> g_password;

std::string pbkdf2(std::string_view password, std::string_view salt, int iterations) {
    std::string hash(HASH_BYTES, '\0');
    const int done = PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                                       reinterpret_cast<const unsigned char*>(salt.data()),
                                       static_cast<int>(salt.size()), iterations, EVP_sha256(),
                                       static_cast<int>(hash.size()),
                                       reinterpret_cast<unsigned char*>(hash.data()));
    if (done != 1)
        throw std::runtime_error("PBKDF2 failed");
    return hash;
}

std::optional<PasswordDerivation> derivation_from(const nlohmann::json& value) {
    if (!value.is_object())
        return std::nullopt;
    PasswordDerivation derivation;
    derivation.salt = value.value("salt", "");
    derivation.hash = value.value("hash", "");
    derivation.iterations = value.value("iterations", 0);
    if (derivation.salt.empty() || derivation.hash.empty() || derivation.iterations <= 0)
        return std::nullopt;
    return derivation;
}

}  // namespace

std::filesystem::path backup_settings_path(const config::Settings& settings) {
    return settings.data_dir / "backup_settings.json";
}

BackupSettings load_backup_settings(const config::Settings& settings) {
    BackupSettings choices;
    const auto bytes = core::read_file_bytes(backup_settings_path(settings));
    if (!bytes)
        return choices;
    const auto stored = nlohmann::json::parse(*bytes, nullptr, false);
    if (!stored.is_object())
        return choices;
    if (stored.contains("second_folder") && stored["second_folder"].is_string())
        choices.second_folder = stored["second_folder"].get<std::string>();
    if (stored.contains("password"))
        choices.password = derivation_from(stored["password"]);
    return choices;
}

void save_backup_settings(const config::Settings& settings, const BackupSettings& choices) {
    nlohmann::ordered_json stored;
    stored["second_folder"] = choices.second_folder.string();
    if (choices.password) {
        stored["password"] = {{"kdf", "pbkdf2-sha256"},
                              {"iterations", choices.password->iterations},
                              {"salt", choices.password->salt},
                              {"hash", choices.password->hash}};
    }
    core::replace_file_durably(backup_settings_path(settings), stored.dump(1), 0600);
}

PasswordDerivation derive_password(std::string_view password) {
    const std::string salt = core::random_bytes(SALT_BYTES);
    return {core::base64url_encode(salt),
            core::base64url_encode(pbkdf2(password, salt, PBKDF2_ITERATIONS)), PBKDF2_ITERATIONS};
}

bool password_matches(const PasswordDerivation& derivation, std::string_view password) {
    const auto salt = core::base64url_decode(derivation.salt);
    const auto hash = core::base64url_decode(derivation.hash);
    if (!salt || !hash)
        return false;
    return core::constant_time_equals(pbkdf2(password, *salt, derivation.iterations), *hash);
}

void remember_backup_password(std::string password) {
    std::lock_guard lock(g_password_mutex);
    g_password = std::move(password);
}

void forget_backup_password() {
    std::lock_guard lock(g_password_mutex);
    g_password.reset();
}

ArchivePassword archive_password(const config::Settings& settings) {
    const BackupSettings choices = load_backup_settings(settings);
    if (!choices.password)
        return {false, std::string()};
    std::lock_guard lock(g_password_mutex);
    return {true, g_password};
}

}  // namespace pennrix::maintenance
