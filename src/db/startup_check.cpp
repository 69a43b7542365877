#include "db/startup_check.h"

#include "config/version.h"
#include "core/date_time.h"
#include "core/durable_files.h"
#include "core/files.h"
#include "core/text.h"
#include "db/connection.h"
#include "db/migrations.h"
#include "db/schema_check.h"
#include "db/snapshot.h"
#include "db/sqlite_engine.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <optional>

namespace pennrix::db {

namespace {

constexpr int BUSY_TIMEOUT_MS = 5000;
// "-wal" must stay first: remove_created_journal_files recognises it by index 0. The arrays of
// existence flags follow the same order.
constexpr std::array<const char*, 3> JOURNAL_SUFFIXES = {"-wal", "-shm", "-journal"};

constexpr const char* NEWER_VERSION_MESSAGE =
    "Deine Daten stammen von einer neueren Pennrix-Version. Bitte installiere die neueste "
    "Version von Pennrix – deine Daten sind unverändert.";

// Appends to the whole name, as SQLite does for its side files: "a.sqlite3" gives "a.sqlite3-wal".
std::filesystem::path with_suffix(const std::filesystem::path& path, const char* suffix) {
    return path.string() + suffix;
}

bool contains(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

std::vector<std::string> query_ledger(db::Connection& database) {
    // Reading the schema first makes a file that is no database fail here, not pass as a
    // database without a ledger.
    auto probe = database.prepare(
        "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = "
        "'tarven_migrations'");
    probe->step();
    if (static_cast<int>(probe->int64(0)) == 0) {
        return {};
    }
    std::vector<std::string> names;
    try {
        auto query = database.prepare("SELECT name FROM tarven_migrations WHERE app = 'grades'");
        while (query->step()) {
            names.push_back(std::string(query->text(0)));
        }
    } catch (const db::DatabaseError& error) {
        // A ledger without the expected columns counts as no ledger; anything else is a file
        // that cannot be read.
        if (error.sqlite_primary_code() != SQLITE_ERROR) {
            throw;
        }
        return {};
    }
    return names;
}

// A read-only connection on a WAL file still creates "-wal" and "-shm" beside it; those that it
// created are empty of data and go again, so the check leaves no trace.
void remove_created_journal_files(const std::filesystem::path& database,
                                  const std::array<bool, 3>& existed) {
    std::error_code ignored;
    for (std::size_t i = 0; i < JOURNAL_SUFFIXES.size(); ++i) {
        const auto path = with_suffix(database, JOURNAL_SUFFIXES[i]);
        // A file that was there before the check belongs to someone else and stays.
        if (existed[i] || !std::filesystem::exists(path, ignored)) {
            continue;
        }
        const bool is_wal = i == 0;
        // A "-wal" with content may hold committed data that is not yet in the database file, so
        // it is kept. If the size cannot be read, file_size returns a nonzero error value and the
        // file stays as well.
        if (is_wal && std::filesystem::file_size(path, ignored) != 0) {
            continue;
        }
        std::filesystem::remove(path, ignored);
    }
}

std::string unreadable_message(const std::filesystem::path& database,
                               const db::DatabaseError& error) {
    const int code = error.sqlite_primary_code();
    const std::string reason = code == SQLITE_NOTADB || code == SQLITE_CORRUPT
                                   ? "keine SQLite-Datenbank oder beschädigt"
                                   : error.what();
    return "Die Datenbank „" + database.string() + "“ kann nicht gelesen werden (" + reason +
           "). Pennrix startet nicht, damit die Datei unverändert bleibt.";
}

// Moves the database with its journal files, which belong to it; a "-wal" left behind would be
// replayed into the new database.
void move_database(const std::filesystem::path& from, const std::filesystem::path& to) {
    // Remembers which side files have moved, so that the catch block can put exactly those back.
    std::vector<const char*> moved;
    try {
        // Side files go first and the database last: if one of these renames fails, the database
        // is still at its old place and gets its side files back. They take the new base name,
        // since SQLite finds them by name.
        for (const char* suffix : JOURNAL_SUFFIXES) {
            if (std::filesystem::exists(with_suffix(from, suffix))) {
                std::filesystem::rename(with_suffix(from, suffix), with_suffix(to, suffix));
                moved.push_back(suffix);
            }
        }
        std::filesystem::rename(from, to);
        core::sync_folder(to.parent_path());
        core::sync_folder(from.parent_path());
    } catch (const std::filesystem::filesystem_error& error) {
        std::error_code ignored;
        for (const char* suffix : moved) {
            std::filesystem::rename(with_suffix(to, suffix), with_suffix(from, suffix), ignored);
        }
        throw DatabaseRefused("Die Datenbank der Vorversion konnte nicht nach „" + to.string() +
                              "“ verschoben werden (" + error.code().message() + ").");
    }
}

// No value means that the file does not exist. An unreadable file throws instead, because taking
// it for a missing one would skip the snapshot before the migrations.
std::optional<std::string> read_version_file(const std::filesystem::path& path) {
    if (!std::filesystem::exists(path)) {
        return std::nullopt;
    }
    auto content = core::read_file_bytes(path);
    if (!content) {
        throw std::runtime_error("Versionsdatei nicht lesbar: " + path.string());
    }
    return core::trim(*content);
}

// Written beside, synced and renamed over: a failed write or a power cut never leaves half a
// version, and the new one is on the disk before the migrations that follow it.
void write_version_file(const std::filesystem::path& path, std::string_view version) {
    core::replace_file_durably(path, version);
}

// Runs `read` on a plain read-only connection that leaves the file and its folder as they were.
// Throws DatabaseRefused when SQLite cannot read the file.
template <typename Read>
auto read_without_trace(const std::filesystem::path& database, Read read) {
    std::array<bool, 3> existed{};
    for (std::size_t i = 0; i < JOURNAL_SUFFIXES.size(); ++i) {
        existed[i] = std::filesystem::exists(with_suffix(database, JOURNAL_SUFFIXES[i]));
    }
    try {
        decltype(read(std::declval<db::Connection&>())) result;
        {
            auto connection_file = db::open_sqlite(database, SQLITE_OPEN_READONLY, BUSY_TIMEOUT_MS);
            db::Connection& connection = *connection_file;
            result = read(connection);
        }
        remove_created_journal_files(database, existed);
        return result;
    } catch (const db::DatabaseError& error) {
        remove_created_journal_files(database, existed);
        throw DatabaseDamaged(unreadable_message(database, error));
    } catch (const DatabaseRefused&) {
        remove_created_journal_files(database, existed);
        throw;
    }
}

void refuse_foreign_objects(const std::filesystem::path& database) {
    const auto findings = read_without_trace(database, [](db::Connection& connection) {
        return compare_schema_with_ledger(connection);
    });
    if (!findings.foreign.empty()) {
        throw DatabaseRefused("Die Datenbank „" + database.string() +
                              "“ enthält fremde Datenbankobjekte (" +
                              listed_names(findings.foreign) +
                              "). Pennrix startet nicht, damit die Datei unverändert bleibt.");
    }
}

}  // namespace

LedgerVerdict judge_ledger(const std::vector<std::string>& applied) {
    const auto& legacy = legacy_migration_names();
    if (std::any_of(applied.begin(), applied.end(),
                    [&](const auto& n) { return contains(legacy, n); })) {
        return LedgerVerdict::OlderGeneration;
    }
    const auto carried = carried_migration_names(GRADES_APP);
    if (std::any_of(applied.begin(), applied.end(),
                    [&](const auto& n) { return !contains(carried, n); })) {
        return LedgerVerdict::Newer;
    }
    return LedgerVerdict::Ours;
}

const char* newer_version_message() {
    return NEWER_VERSION_MESSAGE;
}

std::vector<std::string> read_applied_grades_migrations(const std::filesystem::path& database) {
    if (!std::filesystem::exists(database)) {
        return {};
    }
    return read_without_trace(database, [&database](db::Connection& connection) {
        auto names = query_ledger(connection);
        // A file that opens may still be damaged inside; it must not be migrated or snapshotted
        // as if it were sound.
        auto check = connection.prepare("PRAGMA quick_check");
        if (!check->step() || std::string(check->text(0)) != "ok")
            throw DatabaseDamaged("Die Datenbank „" + database.string() +
                                  "“ ist beschädigt (quick_check). Pennrix startet nicht, damit "
                                  "die Datei unverändert bleibt.");
        return names;
    });
}

void check_compatibility(const config::Settings& settings, std::ostream& out) {
    const auto applied = read_applied_grades_migrations(settings.database_path);
    switch (judge_ledger(applied)) {
        case LedgerVerdict::OlderGeneration: {
            const auto target = backups_dir(settings) /
                                ("datenbank-vor-0.3-" + core::file_time_stamp() + ".sqlite3");
            move_database(settings.database_path, target);
            out << "Datenbank der Vorversion nach " << target.string() << " verschoben.\n";
            return;
        }
        case LedgerVerdict::Newer:
            throw DatabaseRefused(NEWER_VERSION_MESSAGE);
        case LedgerVerdict::Ours:
            break;
    }
    if (std::filesystem::exists(settings.database_path)) {
        refuse_foreign_objects(settings.database_path);
    }
}

void snapshot_before_version_change(const config::Settings& settings, std::ostream& out) {
    const auto version_file = settings.data_dir / "app_version";
    const auto previous = read_version_file(version_file);
    // An empty optional never equals the version, so a missing version file goes on to the lines
    // below.
    if (previous == config::APP_VERSION) {
        return;
    }
    // Without a recorded version no snapshot is taken; only the version file is written.
    if (previous) {
        const auto snapshot =
            snapshot_database(settings, "vor-update-auf-" + std::string(config::APP_VERSION));
        if (snapshot) {
            out << "Sicherung vor Update angelegt: " << snapshot->string() << "\n";
        }
    }
    // Written after the snapshot, so a failed one is tried again at the next start, but before the
    // migrations, so a start that fails there does not make another snapshot each time.
    write_version_file(version_file, config::APP_VERSION);
}

void apply_migrations(const config::Settings& settings) {
    const auto database = open_database(settings.database_path);
    migrate(*database);
}

void run_startup_database_steps(const config::Settings& settings, std::ostream& out) {
    // Must come first: a refused database may cause neither a snapshot nor a new version file.
    check_compatibility(settings, out);
    snapshot_before_version_change(settings, out);
    apply_migrations(settings);
}

}  // namespace pennrix::db
