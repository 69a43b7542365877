#include "pages/reports/report_pages.h"

#include <nlohmann/json.hpp>

#include "pages/conference/conference_page.h"
#include "pages/reports/downloads.h"
#include "records/school_profile_repository.h"
#include "reports/archive/export_zip.h"
#include "reports/pdf/pdf_document.h"
#include "reports/pdf/report_pdf.h"
#include "reports/tables/builders.h"
#include "reports/tables/csv.h"
#include "reports/tables/report_definitions.h"
#include "web/context.h"
#include "web/router.h"

namespace pennrix::pages {

namespace {

using web::MethodRule;
using web::RequestContext;

constexpr std::string_view CSV_TYPE = "text/csv; charset=utf-8";

// The CSV download route of each named report.
std::string_view csv_route_name(std::string_view report_key) {
    if (report_key == "fachliste")
        return "export_subjects_csv";
    if (report_key == "schuelerbericht")
        return "export_student_report_csv";
    if (report_key == "zeugnisnoten")
        return "export_final_grades_csv";
    return "export_averages_csv";
}

web::Response reports_page(RequestContext& context) {
    records::SchoolProfile profile = records::SchoolProfileRepository(context.db()).load();
    nlohmann::ordered_json reports = nlohmann::ordered_json::array();
    for (const auto& report : reports::REPORT_DEFINITIONS) {
        std::string key(report.key);
        reports.push_back(
            {{"label", key == "schuelerbericht" ? "Schülerbericht" : std::string(report.title)},
             {"pdf_url", context.url_for("export_report_pdf", {{"report_key", key}})},
             {"csv_url", context.url_for(csv_route_name(report.key))}});
    }
    return context.render("grades/reports.html",
                          {{"title", "Reports & Export"},
                           {"school_profile", {{"display_name", profile.display_name()}}},
                           {"reports", reports},
                           {"grades_csv_url", context.url_for("export_grades_csv")},
                           {"audit_csv_url", context.url_for("export_grade_audit_csv")},
                           {"export_zip_url", context.url_for("export_data_zip")}});
}

// A CSV download of one table under its file name, written while it is sent.
web::RouteHandler csv_route(reports::TableProducer produce, const std::string& file_name) {
    return [produce, file_name](RequestContext& context) {
        return streamed_download(
            context,
            [produce](SQLite::Database& db, const web::BodyWriter& write) {
                reports::CsvWriter writer(write);
                produce(db, writer);
            },
            CSV_TYPE, file_name);
    };
}

// The subject list as a download says "Aktive Schüler"; the archive's copy keeps the plain form.
class DownloadSubjectHeaders : public reports::TableSink {
  public:
    explicit DownloadSubjectHeaders(reports::TableSink& next) : m_next(next) {}
    void begin(const std::vector<std::string>& headers) override {
        std::vector<std::string> renamed = headers;
        renamed[4] = "Aktive Schüler";
        m_next.begin(renamed);
    }
    bool row(const reports::TableRow& row) override { return m_next.row(row); }
    void end() override { m_next.end(); }

  private:
    reports::TableSink& m_next;
};

void write_subjects_download(SQLite::Database& db, reports::TableSink& sink) {
    DownloadSubjectHeaders renamed(sink);
    reports::write_subject_report(db, renamed);
}

web::Response report_pdf(RequestContext& context) {
    const reports::ReportDefinition* report =
        reports::find_report(context.text_param("report_key"));
    if (report == nullptr)
        return web::Response::text("Unbekannter PDF-Report.", 404);
    try {
        return download(reports::build_report_pdf(context.db(), report->key), "application/pdf",
                        report->pdf_file_name);
    } catch (const reports::PdfUnavailable& unavailable) {
        return web::Response::text(unavailable.what(), 503);
    }
}

web::Response export_zip(RequestContext& context) {
    // Reading the profile creates an empty one where there is none: done here, so that the
    // archive's own read transaction never has to write.
    records::SchoolProfileRepository(context.db()).load();
    return streamed_download(
        context,
        [media_root = context.settings().media_root](SQLite::Database& db,
                                                     const web::BodyWriter& write) {
            reports::write_export_zip(db, media_root, write);
        },
        "application/zip", "pennrix-export.zip");
}

// The same context as the conference page, so that the sheet shows what the page shows.
web::Response conference_pdf(RequestContext& context) {
    const ConferenceContext conference =
        conference_context(context, context.int_param("school_class_id"));
    try {
        return download(reports::build_conference_pdf(context.db(), conference.school_class,
                                                      conference.class_groups, conference.matrix,
                                                      conference.term_label),
                        "application/pdf",
                        "notenkonferenz-" + conference.school_class.name + ".pdf");
    } catch (const reports::PdfUnavailable& unavailable) {
        return web::Response::text(unavailable.what(), 503);
    }
}

}  // namespace

void add_report_routes(web::Router& router) {
    router.add("reports", "/reports/", MethodRule::Any, reports_page);
    router.add("export_subjects_csv", "/reports/fachliste.csv", MethodRule::Any,
               csv_route(write_subjects_download, "fachliste.csv"));
    router.add("export_student_report_csv", "/reports/schuelerbericht.csv", MethodRule::Any,
               csv_route(reports::write_student_report, "schuelerbericht.csv"));
    router.add("export_final_grades_csv", "/reports/zeugnisnoten.csv", MethodRule::Any,
               csv_route(reports::write_final_grades, "zeugnisnoten.csv"));
    router.add("export_averages_csv", "/reports/durchschnittsliste.csv", MethodRule::Any,
               csv_route(reports::write_averages, "durchschnittsliste.csv"));
    router.add("export_grade_audit_csv", "/reports/noten-audit.csv", MethodRule::Any,
               csv_route(reports::write_grade_audit, "noten-audit.csv"));
    router.add("export_data_zip", "/reports/export.zip", MethodRule::Any, export_zip);
    router.add("export_report_pdf", "/reports/<slug:report_key>.pdf", MethodRule::Any, report_pdf);
    router.add("export_grades_csv", "/export/noten.csv", MethodRule::Any,
               csv_route(reports::write_grades, "noten-export.csv"));
    router.add("class_conference_pdf", "/klassen/<int:school_class_id>/konferenz.pdf",
               MethodRule::Any, conference_pdf);
}

}  // namespace pennrix::pages
