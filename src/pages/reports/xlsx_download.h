// A report table as a spreadsheet download (.xlsx).
#pragma once

#include <functional>
#include <string_view>

#include "reports/tables/table.h"
#include "web/response.h"

namespace pennrix::pages {

// The table that `produce` writes row by row, as a one-sheet .xlsx named `sheet_title`, sent as
// an attachment `file_name`. The rows go into the file as they come; the file is written into a
// fresh temporary folder, opened, and the folder removed at once, so nothing is left behind
// whatever becomes of the response. A file that cannot be written answers 503 with the German
// message.
web::Response xlsx_download(const std::function<void(reports::TableSink& sink)>& produce,
                            std::string_view sheet_title, std::string_view file_name);

}  // namespace pennrix::pages
