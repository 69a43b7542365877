#include "reports/xlsx/xlsx_sheet.h"

#include <algorithm>
#include <charconv>

#include "core/text.h"
#include "reports/xlsx/sheet_xml.h"
#include "reports/xlsx/workbook_parts.h"

namespace pennrix::reports {

namespace {

// Widths in characters: wide enough for the content, but a long comment must not push every
// other column off the screen.
constexpr std::size_t MIN_WIDTH = 6;
constexpr std::size_t MAX_WIDTH = 60;
constexpr std::size_t DATE_WIDTH = 10;
// Bold letters and the filter button need a little more room than the header's characters.
constexpr std::size_t HEADER_EXTRA_WIDTH = 3;
constexpr std::size_t MAX_ROWS = 1048576;  // a sheet's rows, the header included
// Level 1 of Deflate: the sheet XML repeats itself so much that higher levels make the file
// hardly smaller but cost several times the time.
constexpr int DEFLATE_LEVEL = 1;
// The archive compresses in pieces of this size rather than cell by cell.
constexpr std::size_t SEND_BYTES = std::size_t{64} * 1024;

constexpr std::string_view FROZEN_HEADER_VIEW =
    "<sheetViews><sheetView tabSelected=\"1\" workbookViewId=\"0\">"
    "<pane ySplit=\"1\" topLeftCell=\"A2\" activePane=\"bottomLeft\" state=\"frozen\"/>"
    "<selection pane=\"bottomLeft\"/></sheetView></sheetViews>";
constexpr std::string_view PLAIN_VIEW =
    "<sheetViews><sheetView tabSelected=\"1\" workbookViewId=\"0\"/></sheetViews>";
constexpr std::string_view SHEET_END =
    "<pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" "
    "footer=\"0.3\"/></worksheet>";

// A width in characters as the spreadsheet stores it: whole pixels of its default font (7 per
// digit and 5 of padding) in 1/256 of a character, as Excel itself writes them.
std::string stored_width(std::size_t characters) {
    const double pixels = static_cast<double>(characters * 7 + 5);
    const double width = static_cast<double>(static_cast<long>(pixels / 7.0 * 256.0)) / 256.0;
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, width).ptr;
    return std::string(text, end);
}

// The <cols> element with each column's width; nothing for a sheet without columns, which must
// not have an empty one.
std::string columns_xml(const std::vector<std::size_t>& widths) {
    if (widths.empty())
        return "";
    std::string xml = "<cols>";
    for (std::size_t column = 0; column < widths.size(); ++column) {
        const std::string index = std::to_string(column + 1);
        xml += "<col min=\"";
        xml += index;
        xml += "\" max=\"";
        xml += index;
        xml += "\" width=\"";
        xml += stored_width(std::min(widths[column], MAX_WIDTH) + 1);
        xml += "\" customWidth=\"1\"/>";
    }
    return xml + "</cols>";
}

}  // namespace

std::string sheet_name_of(std::string_view title) {
    std::string name;
    std::size_t characters = 0;
    for (std::size_t i = 0; i < title.size(); ++i) {
        const char c = title[i];
        const bool starts_character = (c & 0xC0) != 0x80;
        if (starts_character && characters == 31)
            break;
        if (starts_character)
            ++characters;
        name += std::string_view("[]:*?/\\").find(c) == std::string_view::npos ? c : '_';
    }
    if (name.empty())
        return "Tabelle";
    if (name.front() == '\'')
        name.front() = '_';
    if (name.back() == '\'')
        name.back() = '_';
    return name;
}

XlsxSheet::XlsxSheet(core::ZipStreamWriter::Output output, std::string_view title)
    : m_zip(std::move(output), DEFLATE_LEVEL), m_sheet_name(sheet_name_of(title)) {
    m_xml.reserve(SEND_BYTES + SEND_BYTES / 4);
}

void XlsxSheet::begin(const std::vector<std::string>& headers) {
    xlsx::add_leading_parts(m_zip);
    m_zip.begin_member(std::string(xlsx::SHEET_PART));
    m_widths.assign(headers.size(), 0);
    for (std::size_t column = 0; column < headers.size(); ++column)
        m_columns.push_back(xlsx::column_letters(column));
    start_row();
    for (std::size_t column = 0; column < headers.size(); ++column) {
        write_text(column, headers[column], xlsx::HEADER_STYLE);
        m_widths[column] = std::max(MIN_WIDTH, m_widths[column] + HEADER_EXTRA_WIDTH);
    }
    m_xml += "</row>";
    m_rows = 1;
}

bool XlsxSheet::row(const TableRow& row) {
    if (m_rows >= MAX_ROWS)
        throw XlsxFailed("Die Tabelle hat mehr Zeilen, als eine Tabellendatei fassen kann.");
    start_row();
    for (std::size_t column = 0; column < row.size() && column < m_columns.size(); ++column)
        write_cell(column, row[column]);
    m_xml += "</row>";
    ++m_rows;
    if (m_holding && m_rows > HELD_ROWS)
        release_held_rows();
    send_when_full();
    return m_zip.receiving();
}

void XlsxSheet::end() {
    if (m_holding)
        release_held_rows();
    m_xml += "</sheetData>";
    xlsx::WorkbookLayout layout{m_sheet_name, "", m_decimal_places};
    if (!m_columns.empty()) {
        const std::string last = m_columns.back() + std::to_string(m_rows);
        m_xml += "<autoFilter ref=\"A1:" + last + "\"/>";
        layout.filter_range = "$A$1:$" + m_columns.back() + "$" + std::to_string(m_rows);
    }
    m_xml += SHEET_END;
    m_zip.write(m_xml);
    m_xml.clear();
    xlsx::add_trailing_parts(m_zip, layout);
    m_zip.finish();
}

void XlsxSheet::start_row() {
    m_row_number.clear();
    core::append_whole_number(m_row_number, static_cast<std::int64_t>(m_rows + 1));
    m_xml += "<row r=\"";
    m_xml += m_row_number;
    m_xml += "\">";
}

void XlsxSheet::open_cell(std::size_t column, int style, std::string_view type) {
    m_xml += "<c r=\"";
    m_xml += m_columns[column];
    m_xml += m_row_number;
    m_xml += '"';
    if (style != 0) {
        m_xml += " s=\"";
        core::append_whole_number(m_xml, style);
        m_xml += '"';
    }
    if (!type.empty()) {
        m_xml += " t=\"";
        m_xml += type;
        m_xml += '"';
    }
    m_xml += '>';
}

void XlsxSheet::write_text(std::size_t column, std::string_view text, int style) {
    open_cell(column, style, "inlineStr");
    m_xml += "<is><t>";
    const std::size_t start = m_xml.size();
    widen(column, xlsx::append_xml_text(m_xml, text));
    // Leading and trailing blanks are part of the text only when marked.
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    if (m_xml.size() > start && (blank(m_xml[start]) || blank(m_xml.back())))
        m_xml.insert(start - 1, " xml:space=\"preserve\"");
    m_xml += "</t></is></c>";
}

void XlsxSheet::write_cell(std::size_t column, const Cell& cell) {
    if (const auto* text = std::get_if<std::string>(&cell)) {
        if (!text->empty())
            write_text(column, *text, 0);
    } else if (const auto* whole = std::get_if<std::int64_t>(&cell)) {
        write_number(column, 0, [&] {
            const std::size_t start = m_xml.size();
            core::append_whole_number(m_xml, *whole);
            return m_xml.size() - start;
        });
    } else if (const auto* decimal = std::get_if<core::Decimal>(&cell)) {
        write_number(column, decimal_style(decimal->places()),
                     [&] { return xlsx::append_number(m_xml, *decimal); });
    } else if (const auto* date = std::get_if<core::Date>(&cell)) {
        const auto serial = xlsx::date_serial(*date);
        if (!serial) {
            write_text(column, date->german(), 0);
            return;
        }
        write_number(column, xlsx::DATE_STYLE, [&] {
            core::append_whole_number(m_xml, *serial);
            return DATE_WIDTH;
        });
    }
}

template <class AppendValue>
void XlsxSheet::write_number(std::size_t column, int style, AppendValue append_value) {
    open_cell(column, style, "");
    m_xml += "<v>";
    widen(column, append_value());
    m_xml += "</v></c>";
}

void XlsxSheet::widen(std::size_t column, std::size_t characters) {
    m_widths[column] = std::max(m_widths[column], characters);
}

int XlsxSheet::decimal_style(int places) {
    const auto found = std::find(m_decimal_places.begin(), m_decimal_places.end(), places);
    if (found == m_decimal_places.end()) {
        m_decimal_places.push_back(places);
        return xlsx::FIRST_DECIMAL_STYLE + static_cast<int>(m_decimal_places.size()) - 1;
    }
    return xlsx::FIRST_DECIMAL_STYLE + static_cast<int>(found - m_decimal_places.begin());
}

void XlsxSheet::release_held_rows() {
    std::string head = xlsx::part_start("worksheet");
    head += m_columns.empty() ? PLAIN_VIEW : FROZEN_HEADER_VIEW;
    head += "<sheetFormatPr defaultRowHeight=\"15\"/>";
    head += columns_xml(m_widths);
    head += "<sheetData>";
    m_zip.write(head);
    m_zip.write(m_xml);
    m_xml.clear();
    m_holding = false;
}

void XlsxSheet::send_when_full() {
    if (!m_holding && m_xml.size() >= SEND_BYTES) {
        m_zip.write(m_xml);
        m_xml.clear();
    }
}

void write_xlsx(const Table& table, std::string_view title, core::ZipStreamWriter::Output output) {
    XlsxSheet sheet(std::move(output), title);
    sheet.begin(table.headers);
    for (const auto& row : table.rows) {
        sheet.row(row);
    }
    sheet.end();
}

}  // namespace pennrix::reports
