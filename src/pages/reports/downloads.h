// A download answer: the bytes with their content type and an attachment file name.
#pragma once

#include <functional>
#include <string>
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

// Status 200, `content_type`, Content-Disposition attachment; filename="<file_name>". The body
// goes out exactly as given.
web::Response download(std::string bytes, std::string_view content_type,
                       std::string_view file_name);

// Writes a download's bytes into `write` from the database it is given; stops once `write`
// returns false (the client went away).
using DownloadProducer = std::function<void(db::Connection& db, const web::BodyWriter& write)>;

// A download like `download` whose body is produced while it is sent, chunked, so that a large
// table is never held whole. The producer runs after the handler has returned, on a connection of
// its own inside one read transaction: every table it writes shows the same moment of the grade
// book, and writers are not held up (the journal is WAL).
web::Response streamed_download(const web::RequestContext& context, DownloadProducer produce,
                                std::string_view content_type, std::string_view file_name);

// The CSV text of a table that `produce` writes row by row into the sink it is given (small
// tables, such as the chosen reports of one class).
std::string csv_text_of(const std::function<void(reports::TableSink& sink)>& produce);

}  // namespace pennrix::pages
