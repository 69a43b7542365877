// A report for a chosen school year, class, subject and term as a PDF to hand in.
#pragma once

#include <string>
#include <string_view>

#include "reports/tables/table.h"

namespace pennrix::db {
class Connection;
}
namespace pennrix::reports {

// What the report covers, as shown on it; empty parts are open ("all classes").
struct ReportScope {
    std::string year_name;
    std::string class_name;
    std::string subject;
    std::string term_label;  // "1. Halbjahr", "2. Halbjahr" or "Gesamt"
};

// A4 landscape: the title, the school and the teacher, the scope, the date and the row count,
// then the table without the columns the scope fixes (the year; the class, subject and term when
// chosen), each column as wide as its content asks. A report of one class ends with a signature
// line ("Datum, Unterschrift"). Throws PdfUnavailable without PDF output.
std::string build_chosen_report_pdf(db::Connection& db, std::string_view title, const Table& table,
                                    const ReportScope& scope);

}  // namespace pennrix::reports
