// A report table as a spreadsheet download (.xlsx).
#pragma once

#include <functional>
#include <string_view>

#include "reports/tables/table.h"
#include "web/response.h"

namespace pennrix::db {
class Connection;
}
namespace pennrix::web {
class RequestContext;
}

namespace pennrix::pages {

// Writes a table row by row from the database it is given into the sink.
using SheetProducer = std::function<void(db::Connection& db, reports::TableSink& sink)>;

// The table that `produce` writes, as a one-sheet .xlsx named after `sheet_title`, sent as an
// attachment `file_name` while it is written (as `streamed_download`): nothing is held whole and
// nothing goes to disk. A table with more rows than a sheet holds breaks off the download (the
// producer's failure is logged), so a cut file never passes for the whole table.
web::Response xlsx_download(const web::RequestContext& context, SheetProducer produce,
                            std::string_view sheet_title, std::string_view file_name);

}  // namespace pennrix::pages
