// The reports page and the downloads: CSV tables, report PDFs, the export archive and the class
// conference sheet.
#pragma once

namespace pennrix::web {
class Router;
}

namespace pennrix::pages {

// Registers "reports", the six CSV routes, "export_report_pdf", "export_data_zip" and
// "class_conference_pdf".
void add_report_routes(web::Router& router);

}  // namespace pennrix::pages
