#include "maintenance/backup/restore_checks.h"

#include <sqlite3.h>
#include "db/connection.h"
#include "db/sqlite_engine.h"

#include <fstream>
#include <string>

#include "core/zip_archive.h"
#include "db/migrations.h"
#include "db/schema_check.h"
#include "db/startup_check.h"
#include "maintenance/backup/backup_error.h"

namespace pennrix::maintenance {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view SQLITE_HEADER{"SQLite format 3\0", 16};
constexpr const char* DAMAGED = "Die Datenbank im Backup ist beschädigt (integrity_check).";
constexpr const char* NOT_WRITABLE =
    "Die Datenbank aus dem Backup lässt sich nicht beschreiben. Es wurde nichts verändert.";

bool has_sqlite_header(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::string header(SQLITE_HEADER.size(), '\0');
    in.read(header.data(), static_cast<std::streamsize>(header.size()));
    // A file shorter than 16 bytes, an empty one included, sets the stream's fail state and gives
    // false.
    return in && header == SQLITE_HEADER;
}

bool has_table(db::Connection& database, const char* name) {
    auto query = database.prepare("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?");
    query->bind(1, name);
    return query->step();
}

// The rules of the start-up check, applied before the file replaces the live one: a backup that
// would refuse the next start, or that needs what this program cannot do, is refused now.
void check_ledger(db::Connection& database) {
    switch (db::judge_ledger(db::applied_migrations(database, db::GRADES_APP))) {
        case db::LedgerVerdict::Newer:
            throw BackupError(db::newer_version_message());
        case db::LedgerVerdict::OlderGeneration:
            throw BackupError(
                "Das Backup stammt von einer älteren Pennrix-Generation und kann nicht "
                "wiederhergestellt werden.");
        case db::LedgerVerdict::Ours:
            break;
    }
}

// Exactly the schema objects of the migrations in the ledger: a planted trigger would keep
// running on every save and travel into every later backup; a missing table breaks pages.
void check_schema(db::Connection& database) {
    const db::SchemaFindings findings = db::compare_schema_with_ledger(database);
    if (!findings.foreign.empty())
        throw BackupError("Das Backup enthält fremde Datenbankobjekte (" +
                          db::listed_names(findings.foreign) + ").");
    if (!findings.missing.empty())
        throw BackupError("Der Datenbank im Backup fehlen Teile von Pennrix (" +
                          db::listed_names(findings.missing) + ").");
}

// The restored file must take the next save; otherwise every page would fail after the swap.
void check_writable(db::Connection& database) {
    if (sqlite3_db_readonly(database.sqlite_handle(), "main") != 0)
        throw BackupError(NOT_WRITABLE);
    database.exec("BEGIN IMMEDIATE");
    database.exec("ROLLBACK");
}

void check_database(const fs::path& file) {
    if (!fs::is_regular_file(file) || !has_sqlite_header(file))
        throw BackupError("Die Datei im Backup ist keine SQLite-Datenbank.");
    // Journal files from the archive would make SQLite check another state than the file that
    // is put in place alone.
    for (const char* suffix : {"-wal", "-shm", "-journal"})
        fs::remove_all(fs::path(file.string() + suffix));
    // A file that passes the header test but that SQLite cannot open or read through is damaged
    // as far as the teacher is concerned.
    try {
        auto database_file = db::open_sqlite(file, SQLITE_OPEN_READWRITE, 0);
        db::Connection& database = *database_file;
        auto check = database.prepare("PRAGMA integrity_check");
        if (!check->step() || std::string(check->text(0)) != "ok")
            throw BackupError(DAMAGED);
        if (!has_table(database, "tarven_migrations") || !has_table(database, "grades_student"))
            throw BackupError("Die Datenbank im Backup stammt nicht von Pennrix.");
        check_ledger(database);
        check_schema(database);
        try {
            check_writable(database);
        } catch (const db::DatabaseError&) {
            throw BackupError(NOT_WRITABLE);
        }
    } catch (const db::DatabaseError&) {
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
        core::extract_all_safely(archive, extracted, core::ExtractedModes::Private);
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
