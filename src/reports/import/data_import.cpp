#include "reports/import/data_import.h"

#include "db/connection.h"

#include "core/zip_archive.h"
#include "records/history_repository.h"
#include "records/table_rows.h"
#include "reports/archive/export_tables.h"
#include "reports/import/apply_profile.h"
#include "reports/import/build_instance.h"
#include "reports/import/import_limits.h"
#include "reports/import/read_export.h"
#include "reports/import/student_photos.h"

namespace pennrix::reports {

namespace {

// `none` is static because a reference to it is returned. As JSON null it makes `build_table_rows`
// and the photo import treat a missing table as one without rows.
const nlohmann::json& rows_of(const nlohmann::json& data, std::string_view key) {
    static const nlohmann::json none;
    auto found = data.find(std::string(key));
    return found == data.end() ? none : *found;
}

// The teacher's message for an upload that cannot be opened as an archive.
ImportFailed not_an_archive(const core::ZipFailed& error) {
    if (const auto* too_large = dynamic_cast<const core::ZipTooLarge*>(&error))
        return ImportFailed(too_large_message(*too_large));
    if (dynamic_cast<const core::NotAZipArchive*>(&error) != nullptr)
        return ImportFailed("Die Datei ist keine gültige ZIP-Datei.");
    return ImportFailed(std::string("Die Datei ist beschädigt: ") + error.what());
}

void write_import_entry(db::Connection& db, const ImportCounts& counts) {
    records::ChangeLog entry;
    entry.object_type = "import";
    entry.object_id = 0;
    entry.object_label = "Datenübernahme";
    entry.field_label = "Importiert";
    entry.new_value = counts_text(counts);
    records::ChangeLogRepository(db).insert(entry);
}

// Step 4 of the import: everything inside one transaction.
ImportCounts take_over(db::Connection& db, const core::ZipReader& archive,
                       const ExportDocument& document, const std::filesystem::path& media_root,
                       std::vector<std::filesystem::path>& written) {
    db::Transaction transaction(db);
    apply_profile(db, document.data);

    ImportCounts counts;
    for (const ExportTable* table : import_order()) {
        const nlohmann::json& rows = rows_of(document.data, table->key);
        std::vector<records::TableRow> records = build_table_rows(*table, rows);
        records::insert_table_rows(db, table->layout(), records);
        if (!table->count_label.empty())
            counts.push_back(
                {std::string(table->count_label), static_cast<std::int64_t>(records.size())});
    }
    counts.push_back(
        {"Fotos", import_student_photos(db, archive, rows_of(document.data, "students"), media_root,
                                        written)});

    if (auto broken = records::first_broken_reference(db))
        throw std::runtime_error("Verweis ins Leere: " + *broken);
    write_import_entry(db, counts);
    transaction.commit();
    return counts;
}

ImportCounts import_archive(db::Connection& db, const std::filesystem::path& media_root,
                            const core::ZipReader& archive) {
    // The stated sizes first, before a single member is unpacked; reading checks them again.
    core::check_stated_sizes(archive, IMPORT_LIMITS);
    ExportDocument document = read_export(archive);
    std::vector<std::filesystem::path> written;
    auto remove_written = [&written] {
        for (const auto& path : written) {
            std::error_code ignored;
            std::filesystem::remove(path, ignored);
        }
    };
    try {
        return take_over(db, archive, document, media_root, written);
    } catch (const ImportFailed&) {
        // Already the teacher's message (a damaged value, a photo that is no picture).
        remove_written();
        throw;
    } catch (const std::exception& failure) {
        remove_written();
        throw ImportFailed(std::string("Import fehlgeschlagen, es wurde nichts übernommen (") +
                           failure.what() + ").");
    }
}

void require_empty(db::Connection& db) {
    if (!app_is_empty(db))
        throw ImportFailed(
            "Die App enthält bereits Schuljahre oder Klassen. Der Import ist nur in eine leere "
            "App möglich, damit sich nichts vermischt.");
}

}  // namespace

bool app_is_empty(db::Connection& db) {
    auto query = db.prepare(
        "SELECT NOT EXISTS (SELECT 1 FROM grades_schoolyear) "
        "AND NOT EXISTS (SELECT 1 FROM grades_schoolclass)");
    query->step();
    return static_cast<int>(query->int64(0)) != 0;
}

ImportCounts import_export_zip(db::Connection& db, const std::filesystem::path& media_root,
                               std::string_view archive_bytes) {
    require_empty(db);
    try {
        core::ZipReader archive(archive_bytes);
        return import_archive(db, media_root, archive);
    } catch (const core::ZipFailed& error) {
        throw not_an_archive(error);
    }
}

ImportCounts import_export_zip_file(db::Connection& db, const std::filesystem::path& media_root,
                                    const std::filesystem::path& archive_file) {
    require_empty(db);
    try {
        core::ZipReader archive(archive_file);
        return import_archive(db, media_root, archive);
    } catch (const core::ZipFailed& error) {
        throw not_an_archive(error);
    }
}

std::string counts_text(const ImportCounts& counts) {
    std::string text;
    for (const auto& count : counts) {
        // The separator depends on the text so far, so the first count has none before it; no
        // counts give the empty text.
        text += (text.empty() ? "" : ", ") + std::to_string(count.number) + " " + count.label;
    }
    return text;
}

}  // namespace pennrix::reports
