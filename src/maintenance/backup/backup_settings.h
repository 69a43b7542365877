// The teacher's choices for backups, kept beside the database so that a restore leaves them: the
// second folder for automatic backups and the backup password (only as a key derivation).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "config/settings.h"

namespace pennrix::maintenance {

// PBKDF2-HMAC-SHA256 of the password with a random salt; both Base64url.
struct PasswordDerivation {
    std::string salt;
    std::string hash;
    int iterations = 0;
};

struct BackupSettings {
    std::filesystem::path second_folder;  // empty: none chosen
    std::optional<PasswordDerivation> password;
};

// "backup_settings.json" in the data folder (mode 0600).
std::filesystem::path backup_settings_path(const config::Settings& settings);

// Defaults (no second folder, no password) when the file is missing or unreadable. Never throws.
BackupSettings load_backup_settings(const config::Settings& settings);
// Replaces the file whole. Throws std::system_error.
void save_backup_settings(const config::Settings& settings, const BackupSettings& choices);

// A new derivation with a fresh salt.
PasswordDerivation derive_password(std::string_view password);
bool password_matches(const PasswordDerivation& derivation, std::string_view password);

// The backup password is needed in the clear to write an encrypted archive, but it is never
// stored: it is kept in memory from the moment the teacher sets or enters it until the program
// ends. These calls are safe from any thread.
void remember_backup_password(std::string password);
void forget_backup_password();

// What archives are written with: none when no password is set; the remembered password when one
// is set and known; std::nullopt in `known` otherwise (the archive must not be written then).
struct ArchivePassword {
    bool required = false;
    std::optional<std::string> known;  // empty text when not required
};
ArchivePassword archive_password(const config::Settings& settings);

}  // namespace pennrix::maintenance
