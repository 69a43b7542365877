#include "reports/tables/csv.h"

#include <array>
#include <string_view>

namespace pennrix::reports {

namespace {

// The participation symbols are data a teacher reads as such ("+~", "~-"); no spreadsheet runs
// them as a formula worth guarding against, so they stay as they are.
constexpr std::array<std::string_view, 5> PARTICIPATION_SYMBOLS = {"+", "+~", "~", "~-", "-"};

void append_field(std::string& out, const std::string& field) {
    if (field.find_first_of(";\"\r\n") == std::string::npos) {
        out += field;
        return;
    }
    out += '"';
    for (char c : field) {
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
        if (!first)
            out += ';';
        first = false;
        append_field(out, text(field));
    }
    out += "\r\n";
}

}  // namespace

bool reads_as_formula(std::string_view text) {
    if (text.size() < 2 || std::string_view("=+-@\t\r").find(text.front()) == std::string::npos)
        return false;
    for (std::string_view symbol : PARTICIPATION_SYMBOLS) {
        if (text == symbol)
            return false;
    }
    return true;
}

std::string csv_cell_text(const Cell& cell) {
    const auto* text = std::get_if<std::string>(&cell);
    if (text != nullptr && reads_as_formula(*text))
        return "'" + *text;
    return text_value(cell);
}

std::string csv_text(const Table& table) {
    std::string out = "\xEF\xBB\xBF";
    append_row(out, table.headers, [](const std::string& header) { return header; });
    for (const auto& row : table.rows) {
        append_row(out, row, csv_cell_text);
    }
    return out;
}

}  // namespace pennrix::reports
