#include "reports/pdf/report_table_pdf.h"

namespace pennrix::reports {

namespace {

const TextStyle CELL{false, 7, 8, {}, Align::LEFT};
const TextStyle HEADER{true, 7, 8, Color::hex("#ffffff"), Align::LEFT};
const Color HEADER_BACKGROUND = Color::hex("#334155");
const Color WHITE = Color::hex("#ffffff");
const Color STRIPE = Color::hex("#f8fafc");

// A header breaks only between words: when its longest word is wider than the column, the header
// is set smaller until that word fits.
TextStyle header_style(const PdfDocument& document, const std::string& header, float inner_width) {
    TextStyle style = HEADER;
    const float widest = document.widest_word(header, style.bold, style.size);
    if (widest > inner_width) {
        const float scale = inner_width / widest * 0.999f;
        style.size *= scale;
        style.leading *= scale;
    }
    return style;
}

}  // namespace

const TextStyle REPORT_TITLE{true, 18, 22, {}, Align::CENTER};
const TextStyle REPORT_META{false, 8, 10, Color::hex("#64748b"), Align::LEFT};

PdfTable report_pdf_table(const PdfDocument& document, const Table& table,
                          const std::vector<std::size_t>& columns,
                          const std::vector<float>& widths) {
    PdfTable pdf;
    pdf.column_widths = widths;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const std::string& header = table.headers[columns[i]];
        const float inner_width = widths[i] - pdf.pad_left - pdf.pad_right;
        pdf.header.push_back(
            {header, header_style(document, header, inner_width), HEADER_BACKGROUND});
    }
    pdf.rows.reserve(table.rows.size());
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
        std::vector<PdfCell> cells;
        cells.reserve(columns.size());
        for (std::size_t column : columns) {
            cells.push_back({text_value(table.rows[r][column]), CELL, r % 2 == 0 ? WHITE : STRIPE});
        }
        pdf.rows.push_back(std::move(cells));
    }
    return pdf;
}

}  // namespace pennrix::reports
