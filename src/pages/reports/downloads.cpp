#include "pages/reports/downloads.h"

#include "db/connection.h"
#include "db/target.h"

#include "config/settings.h"
#include "db/data_gate.h"
#include "reports/tables/csv.h"
#include "web/context.h"

namespace pennrix::pages {

namespace {

// Status, type and attachment name of a download, without its body.
web::Response download_head(std::string_view content_type, std::string_view file_name) {
    web::Response response;
    response.headers.set("Content-Type", std::string(content_type));
    // File names here are fixed texts or class names; quotes and line breaks are dropped so
    // that a class name cannot end the header field.
    std::string safe_name;
    for (char c : file_name) {
        if (c != '"' && c != '\r' && c != '\n' && c != '\\')
            safe_name += c;
    }
    response.headers.set("Content-Disposition", "attachment; filename=\"" + safe_name + "\"");
    response.compressible = false;
    return response;
}

}  // namespace

web::Response download(std::string bytes, std::string_view content_type,
                       std::string_view file_name) {
    web::Response response = download_head(content_type, file_name);
    response.body = std::move(bytes);
    return response;
}

web::Response streamed_download(const web::RequestContext& context, DownloadProducer produce,
                                std::string_view content_type, std::string_view file_name) {
    web::Response response = download_head(content_type, file_name);
    response.body_stream = [target = db::database_target(context.settings()),
                            produce = std::move(produce)](const web::BodyWriter& write) {
        // The request's own pass on the data gate ended with the handler. A restore must not
        // swap the file while this connection reads it: closing a connection to the file set
        // aside would remove the new file's journal, which SQLite finds by name.
        const db::DataGate::Pass pass(db::data_gate(), db::DataGate::Access::Shared);
        std::unique_ptr<db::Connection> db = db::open_connection(target);
        // Read only: closing the connection ends the transaction.
        db->begin_read();
        produce(*db, write);
    };
    return response;
}

std::string csv_text_of(const std::function<void(reports::TableSink& sink)>& produce) {
    std::string text;
    reports::CsvWriter writer([&text](std::string_view piece) {
        text += piece;
        return true;
    });
    produce(writer);
    return text;
}

}  // namespace pennrix::pages
