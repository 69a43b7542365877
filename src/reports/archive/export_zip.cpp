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

std::string report_member(const ReportDefinition& report) {
    return "csv/" + std::string(report.csv_file_name);
}

nlohmann::ordered_json manifest(const DataDocument& data, const core::Timestamp& generated_at,
                                const WrittenPhotos& photos) {
    nlohmann::ordered_json counts = nlohmann::ordered_json::object();
    for (const auto& [key, count] : data.counts) {
        counts[std::string(key)] = count;
    }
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

// The CSV text of a table as the archive stores it, written row by row.
template <class Produce>
std::string csv_member(Produce produce) {
    std::string text;
    CsvWriter writer([&text](std::string_view piece) {
        text += piece;
        return true;
    });
    produce(writer);
    return text;
}

// The archive's copy of a report; the two reports over the standings share one computation.
std::string archived_report(SQLite::Database& db, const ReportDefinition& report,
                            std::span<const SubjectStandings> standings) {
    return csv_member([&](TableSink& sink) {
        if (report.write == write_student_report)
            write_student_report_of(db, standings, sink);
        else if (report.write == write_averages)
            write_averages_of(standings, sink);
        else
            report.write(db, sink);
    });
}

}  // namespace

std::string build_export_zip(SQLite::Database& db, const std::filesystem::path& media_root) {
    const core::Timestamp generated_at = core::Timestamp::now();
    core::ZipWriter archive(DEFLATE_LEVEL);
    WrittenPhotos photos = write_student_photos(archive, db, media_root);
    DataDocument data = export_data_text(db, photos);
    archive.add_bytes("manifest.json", json_text(manifest(data, generated_at, photos)));
    archive.add_bytes(DATA_MEMBER, std::move(data.text));
    archive.add_bytes(GRADES_MEMBER, csv_member([&](TableSink& sink) { write_grades(db, sink); }));
    const std::vector<SubjectStandings> standings = all_subject_standings(db);
    for (const auto& report : REPORT_DEFINITIONS) {
        archive.add_bytes(report_member(report), archived_report(db, report, standings));
    }
    archive.add_bytes(AUDIT_MEMBER,
                      csv_member([&](TableSink& sink) { write_grade_audit(db, sink); }));
    return archive.finish();
}

}  // namespace pennrix::reports
