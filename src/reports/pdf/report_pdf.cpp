#include "reports/pdf/report_pdf.h"

#include "core/date_time.h"
#include "records/school_profile_repository.h"
#include "reports/pdf/report_table_pdf.h"
#include "reports/tables/report_definitions.h"

namespace pennrix::reports {

std::string build_report_pdf(db::Connection& db, std::string_view key) {
    const ReportDefinition* report = find_report(key);
    if (report == nullptr)
        throw std::invalid_argument("unknown report key");
    PdfDocument document{std::string(report->title)};
    PdfTableSink rows(document);
    report->write(db, rows);
    std::string display_name = records::SchoolProfileRepository(db).load().display_name();

    document.paragraph(std::string(report->title), REPORT_TITLE, 6);
    document.paragraph(display_name + " | Erstellt: " + core::Timestamp::now().local_display() +
                           " | Zeilen: " + std::to_string(rows.table().rows.size()),
                       REPORT_META);
    document.space(mm(5));
    document.table(rows.table());
    return document.bytes();
}

}  // namespace pennrix::reports
