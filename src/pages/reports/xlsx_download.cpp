#include "pages/reports/xlsx_download.h"

#include <string>

#include "pages/reports/downloads.h"
#include "reports/xlsx/xlsx_sheet.h"

namespace pennrix::pages {

namespace {

constexpr std::string_view XLSX_TYPE =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";

}  // namespace

web::Response xlsx_download(const web::RequestContext& context, SheetProducer produce,
                            std::string_view sheet_title, std::string_view file_name) {
    return streamed_download(
        context,
        [produce = std::move(produce), title = std::string(sheet_title)](
            db::Connection& db, const web::BodyWriter& write) {
            reports::XlsxSheet sheet(write, title);
            produce(db, sheet);
        },
        XLSX_TYPE, file_name);
}

}  // namespace pennrix::pages
