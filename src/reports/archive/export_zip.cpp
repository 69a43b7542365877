#include "reports/archive/export_zip.h"

#include <algorithm>
#include <span>

#include "core/zip_stream.h"
#include "db/connection.h"
#include "db/same_moment_readers.h"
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
// SQLite's page cache for the archive's connection, in KiB. The archive reads the results three
// times in three orders (by id, by the book's order, through the audit entries); with the
// default 2 MB most of their pages were read from the file again each time.
constexpr int PAGE_CACHE_KIB = 8192;

// Serves both the manifest and the archive, so that listed and written names agree.
std::string report_member(const ReportDefinition& report) {
    return "csv/" + std::string(report.csv_file_name);
}

nlohmann::ordered_json manifest(const RecordCounts& record_counts,
                                const core::Timestamp& generated_at, const WrittenPhotos& photos) {
    nlohmann::ordered_json counts = nlohmann::ordered_json::object();
    for (const auto& [key, count] : record_counts) {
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

// A sink that writes a table's CSV text into the member begun last, piece by piece.
class CsvMember {
  public:
    CsvMember(core::ZipStreamWriter& archive, const std::string& name)
        : m_archive(archive), m_writer([this](std::string_view piece) {
              m_archive.write(piece);
              return m_archive.receiving();
          }) {
        m_archive.begin_member(name);
    }
    TableSink& sink() { return m_writer; }

  private:
    core::ZipStreamWriter& m_archive;
    CsvWriter m_writer;
};

// The archive's copy of a report; the two reports over the standings share one computation, and
// the tables that look records up share one index.
void write_archived_report(db::Connection& db, const ReportDefinition& report,
                           const GradeBookIndex& index, std::span<const SubjectStandings> standings,
                           TableSink& sink) {
    if (report.write == write_student_report)
        write_student_report_of(db, standings, sink);
    else if (report.write == write_averages)
        write_averages_of(standings, sink);
    else if (report.write == write_final_grades)
        write_final_grades_of(db, index, sink);
    else
        report.write(db, sink);
}

}  // namespace

void write_export_zip(db::Connection& db, const std::filesystem::path& media_root,
                      const std::function<bool(std::string_view bytes)>& output) {
    const core::Timestamp generated_at = core::Timestamp::now();
    // The connection is the download's own and ends with it, and so does the larger cache.
    if (db.engine() == db::Engine::sqlite)
        db.exec("PRAGMA cache_size = -" + std::to_string(PAGE_CACHE_KIB));
    // For the grade list and the standings, which read every result: opened before anything is
    // read, so that they read what this connection reads.
    const std::vector<std::unique_ptr<db::Connection>> readers =
        db::open_readers_of_same_moment(db, book_reader_count());
    core::ZipStreamWriter archive(output, DEFLATE_LEVEL);
    WrittenPhotos photos = write_student_photos(archive, db, media_root);
    archive.add_member("manifest.json",
                       json_text(manifest(export_counts(db), generated_at, photos)));
    archive.begin_member(DATA_MEMBER);
    write_export_data(db, photos, [&archive](std::string_view piece) { archive.write(piece); });
    if (!archive.receiving())
        return;
    const GradeBookIndex index = GradeBookIndex::load(db);
    // One reader for the grade list: each more holds one more class's results while the archive
    // also holds its larger cache.
    write_grades_of(db, index, CsvMember(archive, GRADES_MEMBER).sink(),
                    std::span(readers).first(std::min<std::size_t>(readers.size(), 1)));
    const std::vector<SubjectStandings> standings = all_subject_standings(db, readers);
    for (const auto& report : REPORT_DEFINITIONS) {
        if (!archive.receiving())
            return;
        write_archived_report(db, report, index, standings,
                              CsvMember(archive, report_member(report)).sink());
    }
    write_grade_audit_of(db, index, CsvMember(archive, AUDIT_MEMBER).sink());
    archive.finish();
}

std::string build_export_zip(db::Connection& db, const std::filesystem::path& media_root) {
    std::string bytes;
    write_export_zip(db, media_root, [&bytes](std::string_view piece) {
        bytes += piece;
        return true;
    });
    return bytes;
}

}  // namespace pennrix::reports
