#include "pages/reports/report_pages.h"

#include <nlohmann/json.hpp>

#include "pages/conference/conference_page.h"
#include "pages/reports/chosen_report_pages.h"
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
    // The names returned here must be registered in add_report_routes, because reports_page builds
    // its links from them.
    if (report_key == "fachliste")
        return "export_subjects_csv";
    if (report_key == "schuelerbericht")
        return "export_student_report_csv";
    if (report_key == "zeugnisnoten")
        return "export_final_grades_csv";
    // Every key not named above ends here, so a new report needs its own case to get its own CSV.
    return "export_averages_csv";
}

web::Response reports_page(RequestContext& context) {
    records::SchoolProfile profile = records::SchoolProfileRepository(context.db()).load();
    nlohmann::ordered_json reports = nlohmann::ordered_json::array();
    for (const auto& report : reports::REPORT_DEFINITIONS) {
        std::string key(report.key);
        const std::string label =
            key == "schuelerbericht" ? "Schülerbericht" : std::string(report.title);
        reports.push_back({{"label", label},
                           {"name", label},
                           {"pdf_url", context.url_for("export_report_pdf", {{"report_key", key}})},
                           {"csv_url", context.url_for(csv_route_name(report.key))},
                           {"xlsx_url", whole_book_xlsx_url(context, report.key)}});
    }
    return context.render("grades/reports.html",
                          {{"title", "Berichte & Export"},
                           {"school_profile", {{"display_name", profile.display_name()}}},
                           {"report_tables",
                            {chosen_reports_view(context),
                             {{"id", "reports-heading"},
                              {"heading", "Ganzes Notenbuch"},
                              {"choice", false},
                              {"scope", "Alle Schuljahre, Klassen und Halbjahre"},
                              {"has_reports", true},
                              {"reports", reports}}}},
                           {"grades_csv_url", context.url_for("export_grades_csv")},
                           {"grades_xlsx_url", whole_book_xlsx_url(context, "noten")},
                           {"audit_csv_url", context.url_for("export_grade_audit_csv")},
                           {"audit_xlsx_url", whole_book_xlsx_url(context, "noten-audit")},
                           {"export_zip_url", context.url_for("export_data_zip")}});
}

// A CSV download of one table under its file name, written while it is sent.
web::RouteHandler csv_route(reports::TableProducer produce, const std::string& file_name) {
    return [produce, file_name](RequestContext& context) {
        return streamed_download(
            context,
            [produce](db::Connection& db, const web::BodyWriter& write) {
                reports::CsvWriter writer(write);
                produce(db, writer);
            },
            CSV_TYPE, file_name);
    };
}

web::Response report_pdf(RequestContext& context) {
    // The key comes from the address and may name no report; the null pointer has to be handled
    // before report is read.
    const reports::ReportDefinition* report =
        reports::find_report(context.text_param("report_key"));
    if (report == nullptr)
        return web::Response::text("Unbekannter PDF-Report.", 404);
    // If no PDF can be produced, the exception arrives before a download exists, so the answer can
    // still be plain text with status 503.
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
        [media_root = context.settings().media_root](db::Connection& db,
                                                     const web::BodyWriter& write) {
            reports::write_export_zip(db, media_root, write);
        },
        "application/zip", "pennrix-export.zip");
}

// The same context as the conference page, so that the sheet shows what the page shows.
web::Response conference_pdf(RequestContext& context) {
    // Class, groups, matrix and term label are all taken from this one context, so the sheet's
    // parts fit together.
    const ConferenceContext conference =
        conference_context(context, context.int_param("school_class_id"));
    try {
        // The class name becomes part of the file name: class "7a" gives "notenkonferenz-7a.pdf".
        // download drops quotes, backslashes and line breaks from it.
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
               csv_route(reports::write_subject_download, "fachliste.csv"));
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
    add_chosen_report_routes(router);
    router.add("class_conference_pdf", "/klassen/<int:school_class_id>/konferenz.pdf",
               MethodRule::Any, conference_pdf);
}

}  // namespace pennrix::pages
