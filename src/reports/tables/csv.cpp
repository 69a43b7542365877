/*
 * Appends the header and the data rows to one string through the same row writer, which is handed
 * a function that turns a header or a cell into text before it is quoted.
 */
#include "reports/tables/csv.h"

namespace pennrix::reports {

namespace {

void append_field(std::string& out, const std::string& field) {
    if (field.find_first_of(";\"\r\n") == std::string::npos) {
        out += field;
        return;
    }
    out += '"';
    for (char c : field) {
        // The quote is written once here and once more below, so a"b ends up as "a""b".
        out += c;
        if (c == '"')
            out += '"';
    }
    out += '"';
}

template <class Fields, class Text>
void append_row(std::string& out, const Fields& fields, Text text) {
    bool first = true;
    for (const auto& field : fields) {
        // The separator goes before each field but the first, so no row ends in a stray ";".
        if (!first)
            out += ';';
        first = false;
        append_field(out, text(field));
    }
    out += "\r\n";
}

}  // namespace

std::string csv_text(const Table& table) {
    std::string out = "\xEF\xBB\xBF";
    append_row(out, table.headers, [](const std::string& header) { return header; });
    for (const auto& row : table.rows) {
        append_row(out, row, [](const Cell& cell) { return text_value(cell); });
    }
    return out;
}

}  // namespace pennrix::reports
