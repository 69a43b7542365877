#include "reports/tables/csv.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>

namespace pennrix::reports {

namespace {

// The participation symbols are data a teacher reads as such ("+~", "~-"); no spreadsheet runs
// them as a formula worth guarding against, so they stay as they are.
constexpr std::array<std::string_view, 5> PARTICIPATION_SYMBOLS = {"+", "+~", "~", "~-", "-"};

// The bytes that make a field quoted.
constexpr std::array<bool, 256> QUOTED_FOR = [] {
    std::array<bool, 256> quoted{};
    for (unsigned char c : std::string_view(";\"\r\n"))
        quoted[c] = true;
    return quoted;
}();

// The first character of a text a spreadsheet could take for a formula.
constexpr bool may_start_formula(char c) {
    return c == '=' || c == '+' || c == '-' || c == '@' || c == '\t' || c == '\r';
}

// Writes the field at `out`, which has room for twice its size and two quotes; gives the end.
char* write_field(char* out, std::string_view field) {
    // Copied as it is scanned: most fields need no quotes, and one pass serves both.
    std::size_t plain = 0;
    while (plain < field.size() && !QUOTED_FOR[static_cast<unsigned char>(field[plain])]) {
        out[plain] = field[plain];
        ++plain;
    }
    if (plain == field.size())
        return out + plain;
    *out++ = '"';
    for (char c : field) {
        *out++ = c;
        if (c == '"')
            *out++ = '"';
    }
    *out++ = '"';
    return out;
}

}  // namespace

bool reads_as_formula(std::string_view text) {
    if (text.size() < 2 || !may_start_formula(text.front()))
        return false;
    for (std::string_view symbol : PARTICIPATION_SYMBOLS) {
        if (text == symbol)
            return false;
    }
    return true;
}

CsvWriter::CsvWriter(TextOutput output, std::size_t piece_bytes)
    : m_output(std::move(output)),
      m_piece_bytes(piece_bytes),
      m_pending(std::make_unique_for_overwrite<char[]>(piece_bytes + 4096)),
      m_capacity(piece_bytes + 4096) {}

void CsvWriter::grow(std::size_t bytes) {
    // Only a row with very long texts gets here.
    const std::size_t capacity = std::max(2 * m_capacity, m_pending_size + bytes);
    auto larger = std::make_unique_for_overwrite<char[]>(capacity);
    std::memcpy(larger.get(), m_pending.get(), m_pending_size);
    m_pending = std::move(larger);
    m_capacity = capacity;
}

void CsvWriter::put_bytes(std::string_view bytes) {
    std::memcpy(room(bytes.size()), bytes.data(), bytes.size());
    m_pending_size += bytes.size();
}

void CsvWriter::put_text(std::string_view text) {
    char* out = room(2 * text.size() + 2);
    m_pending_size = static_cast<std::size_t>(write_field(out, text) - m_pending.get());
}

void CsvWriter::put_cell(const Cell& cell) {
    // Texts go in as they are stored; one that a spreadsheet would run as a formula gets an
    // apostrophe in front. Numbers, dates and empty cells never do, and never need quotes.
    if (const auto* text = std::get_if<std::string>(&cell)) {
        if (reads_as_formula(*text))
            put_text("'" + *text);
        else
            put_text(*text);
    } else if (const auto* number = std::get_if<std::int64_t>(&cell)) {
        char* out = room(24);
        m_pending_size =
            static_cast<std::size_t>(std::to_chars(out, out + 24, *number).ptr - m_pending.get());
    } else if (const auto* date = std::get_if<core::Date>(&cell)) {
        if (write_iso_date(room(10), *date))
            m_pending_size += 10;
        else
            put_text(date->iso());
    } else if (const auto* decimal = std::get_if<core::Decimal>(&cell)) {
        put_text(decimal->str());
    }
}

void CsvWriter::begin(const std::vector<std::string>& headers) {
    m_pending_size = 0;
    put_bytes("\xEF\xBB\xBF");
    bool first = true;
    for (const std::string& header : headers) {
        if (!first)
            put_bytes(";");
        first = false;
        put_text(header);
    }
    put_bytes("\r\n");
}

bool CsvWriter::row(const TableRow& row) {
    if (!m_receiving)
        return false;
    bool first = true;
    for (const Cell& cell : row) {
        if (!first)
            put_bytes(";");
        first = false;
        put_cell(cell);
    }
    put_bytes("\r\n");
    return m_pending_size < m_piece_bytes || pass_on();
}

void CsvWriter::end() {
    if (m_receiving && m_pending_size > 0)
        pass_on();
}

bool CsvWriter::pass_on() {
    m_receiving = m_output(std::string_view(m_pending.get(), m_pending_size));
    m_pending_size = 0;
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
