/*
 * Assembles the export archive in memory from the photos, the JSON document, the CSV tables and a
 * manifest. Early steps feed later ones: the photo result supplies the paths in the data document,
 * and both supply the manifest's counts, file list and missing photos. The standings are computed
 * once and handed to the two reports that need them.
 */
#include "reports/archive/export_zip.h"

#include "core/zip_archive.h"
#include "reports/archive/export_data.h"
#include "reports/archive/export_format.h"
#include "reports/archive/json_values.h"
#include "reports/tables/builders.h"
#include "reports/tables/csv.h"
#include "reports/tables/report_definitions.h"
#include "reports/time_forms.h"

namespace pennrix::reports {

namespace {

const std::string DATA_MEMBER = "data/pennrix.json";
const std::string GRADES_MEMBER = "csv/noten-export.csv";
const std::string AUDIT_MEMBER = "csv/noten-audit.csv";
// Text compresses nearly as well at a low level, in half the time of libzip's default.
constexpr int DEFLATE_LEVEL = 3;

// Serves both the manifest and the archive, so that listed and written names agree.
std::string report_member(const ReportDefinition& report) {
    return "csv/" + std::string(report.csv_file_name);
}

nlohmann::ordered_json manifest(const DataDocument& data, const core::Timestamp& generated_at,
                                const WrittenPhotos& photos) {
    nlohmann::ordered_json counts = nlohmann::ordered_json::object();
    for (const auto& [key, count] : data.counts) {
        counts[std::string(key)] = count;
    }
    // Three plain strings make a JSON array; nlohmann::json makes an object only of a list of
    // pairs that start with a string, as in the return below. Photos are listed last here although
    // they are written first.
    nlohmann::ordered_json files = {"manifest.json", DATA_MEMBER, GRADES_MEMBER};
    for (const auto& report : REPORT_DEFINITIONS) {
        files.push_back(report_member(report));
    }
    files.push_back(AUDIT_MEMBER);
    for (const auto& member : photos.members) {
        files.push_back(member);
    }
    return {{"format", PENNRIX_FORMAT},
            {"generated_at", iso_local_microseconds(generated_at)},
            {"counts", counts},
            {"files", files},
            {"missing_media", photos.missing},
            {"notes", "Enthaelt alle Daten, Reports und Schuelerfotos."}};
}

// The archive's copy of a report; the two reports over the standings share one computation.
Table archived_report(SQLite::Database& db, const ReportDefinition& report,
                      std::span<const SubjectStandings> standings) {
    // The builders are compared by function address; a report with a different builder computes
    // its table from the database itself.
    if (report.build == student_report_table)
        return student_report_of(db, standings);
    if (report.build == averages_table)
        return averages_of(standings);
    return report.build(db);
}

}  // namespace

std::string build_export_zip(SQLite::Database& db, const std::filesystem::path& media_root) {
    const core::Timestamp generated_at = core::Timestamp::now();
    core::ZipWriter archive(DEFLATE_LEVEL);
    WrittenPhotos photos = write_student_photos(archive, db, media_root);
    DataDocument data = export_data_text(db, photos);
    archive.add_bytes("manifest.json", json_text(manifest(data, generated_at, photos)));
    // Moves the text out, so nothing after this line may read data.text.
    archive.add_bytes(DATA_MEMBER, std::move(data.text));
    archive.add_bytes(GRADES_MEMBER, csv_text(grades_table(db)));
    const std::vector<SubjectStandings> standings = all_subject_standings(db);
    for (const auto& report : REPORT_DEFINITIONS) {
        archive.add_bytes(report_member(report), csv_text(archived_report(db, report, standings)));
    }
    archive.add_bytes(AUDIT_MEMBER, csv_text(grade_audit_table(db)));
    return archive.finish();
}

}  // namespace pennrix::reports
