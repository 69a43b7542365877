#include "maintenance/backup/restore_checks.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <fstream>
#include <string>

#include "core/zip_archive.h"
#include "maintenance/backup/backup_error.h"

namespace pennrix::maintenance {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view SQLITE_HEADER{"SQLite format 3\0", 16};
constexpr const char* DAMAGED = "Die Datenbank im Backup ist beschädigt (integrity_check).";

bool has_sqlite_header(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::string header(SQLITE_HEADER.size(), '\0');
    in.read(header.data(), static_cast<std::streamsize>(header.size()));
    return in && header == SQLITE_HEADER;
}

bool has_table(SQLite::Database& database, const char* name) {
    SQLite::Statement query(database,
                            "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?");
    query.bind(1, name);
    return query.executeStep();
}

void check_database(const fs::path& file) {
    if (!fs::is_regular_file(file) || !has_sqlite_header(file))
        throw BackupError("Die Datei im Backup ist keine SQLite-Datenbank.");
    // A file that passes the header test but that SQLite cannot open or read through is damaged
    // as far as the teacher is concerned.
    try {
        SQLite::Database database(file, SQLite::OPEN_READONLY);
        SQLite::Statement check(database, "PRAGMA integrity_check");
        if (!check.executeStep() || check.getColumn(0).getString() != "ok")
            throw BackupError(DAMAGED);
        if (!has_table(database, "tarven_migrations") || !has_table(database, "grades_student"))
            throw BackupError("Die Datenbank im Backup stammt nicht von Pennrix.");
    } catch (const SQLite::Exception&) {
        throw BackupError(DAMAGED);
    }
}

}  // namespace

fs::path check_and_extract_upload(const fs::path& work_folder, const std::string& password) {
    const fs::path extracted = work_folder / "extracted";
    try {
        core::ZipReader archive(work_folder / "upload.zip");
        if (archive.has_encrypted_members()) {
            if (password.empty())
                throw BackupError(
                    "Das Backup ist mit einem Passwort verschlüsselt. Bitte das "
                    "Sicherungspasswort mit angeben.");
            archive.decrypt_with(password);
        }
        if (!archive.contains("pennrix.sqlite3"))
            throw BackupError(
                "Im Archiv fehlt die Datenbank – ist das wirklich ein Pennrix-Backup?");
        fs::create_directories(extracted);
        core::extract_all_safely(archive, extracted);
    } catch (const core::NotAZipArchive&) {
        throw BackupError("Die Datei ist kein Pennrix-Backup (kein ZIP-Archiv).");
    } catch (const core::UnsafeZipPath&) {
        throw BackupError("Das Backup enthält unzulässige Dateipfade.");
    } catch (const core::WrongZipPassword&) {
        throw BackupError("Das Passwort passt nicht zu diesem Backup. Es wurde nichts verändert.");
    } catch (const core::ZipFailed& error) {
        throw BackupError("Das Backup ließ sich nicht entpacken (" + std::string(error.what()) +
                          ").");
    } catch (const fs::filesystem_error& error) {
        throw BackupError("Das Backup ließ sich nicht entpacken (" + error.code().message() + ").");
    }
    check_database(extracted / "pennrix.sqlite3");
    return extracted;
}

}  // namespace pennrix::maintenance
