#include "reports/tables/csv.h"

#include <array>

namespace pennrix::reports {

namespace {

// The participation symbols are data a teacher reads as such ("+~", "~-"); no spreadsheet runs
// them as a formula worth guarding against, so they stay as they are.
constexpr std::array<std::string_view, 5> PARTICIPATION_SYMBOLS = {"+", "+~", "~", "~-", "-"};

bool needs_quotes(std::string_view field) {
    // A plain loop: find_first_of searches the four characters once per byte of the field.
    for (char c : field) {
        if (c == ';' || c == '"' || c == '\r' || c == '\n')
            return true;
    }
    return false;
}

void append_field(std::string& out, std::string_view field) {
    if (!needs_quotes(field)) {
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

CsvWriter::CsvWriter(TextOutput output, std::size_t piece_bytes)
    : m_output(std::move(output)), m_piece_bytes(piece_bytes) {
    m_pending.reserve(m_piece_bytes + 4096);
}

void CsvWriter::begin(const std::vector<std::string>& headers) {
    m_pending = "\xEF\xBB\xBF";
    append_row(m_pending, headers, [](const std::string& header) { return header; });
}

bool CsvWriter::row(const TableRow& row) {
    if (!m_receiving)
        return false;
    // Texts go in as they are stored, without a copy of their own; one that a spreadsheet would
    // run as a formula gets an apostrophe in front. Numbers, dates and empty cells never do.
    bool first = true;
    for (const Cell& cell : row) {
        if (!first)
            m_pending += ';';
        first = false;
        const auto* text = std::get_if<std::string>(&cell);
        if (text == nullptr)
            append_text_value(m_pending, cell);  // digits, signs, points, dashes: never quoted
        else if (reads_as_formula(*text))
            append_field(m_pending, "'" + *text);
        else
            append_field(m_pending, *text);
    }
    m_pending += "\r\n";
    return m_pending.size() < m_piece_bytes || pass_on();
}

void CsvWriter::end() {
    if (m_receiving && !m_pending.empty())
        pass_on();
}

bool CsvWriter::pass_on() {
    m_receiving = m_output(m_pending);
    m_pending.clear();
    return m_receiving;
}

std::string csv_text(const Table& table) {
    std::string out;
    CsvWriter writer([&out](std::string_view text) {
        out += text;
        return true;
    });
    writer.begin(table.headers);
    for (const auto& row : table.rows) {
        writer.row(row);
    }
    writer.end();
    return out;
}

}  // namespace pennrix::reports
