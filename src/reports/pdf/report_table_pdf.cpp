#include "reports/pdf/report_table_pdf.h"

namespace pennrix::reports {

namespace {

const TextStyle CELL{false, 7, 8, {}, Align::LEFT};
const TextStyle HEADER{true, 7, 8, Color::hex("#ffffff"), Align::LEFT};
const Color HEADER_BACKGROUND = Color::hex("#334155");
const Color STRIPE = Color::hex("#f8fafc");

// A header breaks only between words: when its longest word is wider than the column, the header
// is set smaller until that word fits.
PdfCell header_cell(const PdfDocument& document, const std::string& header, float inner_width) {
    TextStyle style = HEADER;
    const float widest = document.widest_word(header, style.bold, style.size);
    if (widest > inner_width) {
        const float scale = inner_width / widest * 0.999f;
        style.size *= scale;
        style.leading *= scale;
    }
    return {header, style, HEADER_BACKGROUND};
}

// Every other row striped. The rows between stay without a background: a white one on the white
// page showed nothing and cost a rectangle and two colour changes per row.
PdfCell data_cell(const Cell& cell, std::size_t row_index) {
    return {text_value(cell), CELL,
            row_index % 2 == 0 ? std::nullopt : std::optional<Color>(STRIPE)};
}

}  // namespace

const TextStyle REPORT_TITLE{true, 18, 22, {}, Align::CENTER};
const TextStyle REPORT_META{false, 8, 10, Color::hex("#64748b"), Align::LEFT};

void PdfTableSink::begin(const std::vector<std::string>& headers) {
    const float width = mm(277) / static_cast<float>(headers.size());
    m_table.column_widths.assign(headers.size(), width);
    for (const auto& header : headers) {
        m_table.header.push_back(
            header_cell(m_document, header, width - m_table.pad_left - m_table.pad_right));
    }
}

bool PdfTableSink::row(const TableRow& row) {
    std::vector<PdfCell> cells;
    cells.reserve(row.size());
    for (const auto& cell : row) {
        cells.push_back(data_cell(cell, m_table.rows.size()));
    }
    m_table.rows.push_back(std::move(cells));
    return true;
}

PdfTable report_pdf_table(const PdfDocument& document, const Table& table,
                          const std::vector<std::size_t>& columns,
                          const std::vector<float>& widths) {
    PdfTable pdf;
    pdf.column_widths = widths;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        pdf.header.push_back(header_cell(document, table.headers[columns[i]],
                                         widths[i] - pdf.pad_left - pdf.pad_right));
    }
    pdf.rows.reserve(table.rows.size());
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
        std::vector<PdfCell> cells;
        cells.reserve(columns.size());
        for (std::size_t column : columns) {
            cells.push_back(data_cell(table.rows[r][column], r));
        }
        pdf.rows.push_back(std::move(cells));
    }
    return pdf;
}

}  // namespace pennrix::reports
