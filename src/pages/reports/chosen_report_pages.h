// The chosen reports (one year, class, subject and term) and the spreadsheet downloads of the
// whole-book tables.
#pragma once

#include <nlohmann/json_fwd.hpp>

namespace pennrix::web {
class Router;
class RequestContext;
}  // namespace pennrix::web

namespace pennrix::pages {

// Registers "chosen_report_pdf", "chosen_report_csv", "chosen_report_xlsx" and
// "export_table_xlsx".
void add_chosen_report_routes(web::Router& router);

// The reports page's section of the choice in the query: the form's options and the download
// links of each chosen report.
nlohmann::ordered_json chosen_reports_view(web::RequestContext& context);

// The spreadsheet link of a whole-book table ("fachliste", ..., "noten", "noten-audit").
std::string whole_book_xlsx_url(web::RequestContext& context, std::string_view table_key);

}  // namespace pennrix::pages
