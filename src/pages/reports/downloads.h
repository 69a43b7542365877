// A download answer: the bytes with their content type and an attachment file name.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "reports/tables/table.h"
#include "web/response.h"

namespace pennrix::pages {

// Status 200, `content_type`, Content-Disposition attachment; filename="<file_name>". The body
// goes out exactly as given.
web::Response download(std::string bytes, std::string_view content_type,
                       std::string_view file_name);

// The CSV text of a table that `produce` writes row by row into the sink it is given.
std::string csv_text_of(const std::function<void(reports::TableSink& sink)>& produce);

}  // namespace pennrix::pages
