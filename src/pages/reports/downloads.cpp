#include "pages/reports/downloads.h"

#include "reports/tables/csv.h"

namespace pennrix::pages {

web::Response download(std::string bytes, std::string_view content_type,
                       std::string_view file_name) {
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
    response.body = std::move(bytes);
    response.compressible = false;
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
