#include "reports/pdf/report_pdf.h"

#include "core/date_time.h"
#include "records/school_profile_repository.h"
#include "reports/pdf/pdf_document.h"
#include "reports/tables/report_definitions.h"

namespace pennrix::reports {

namespace {

const TextStyle TITLE{true, 18, 22, {}, Align::CENTER};
const TextStyle META{false, 8, 10, Color::hex("#64748b"), Align::LEFT};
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

std::string build_report_pdf(SQLite::Database& db, std::string_view key) {
    const ReportDefinition* report = find_report(key);
    if (report == nullptr)
        throw std::invalid_argument("unknown report key");
    PdfDocument document{std::string(report->title)};
    Table table = report->build(db);
    std::string display_name = records::SchoolProfileRepository(db).load().display_name();

    document.paragraph(std::string(report->title), TITLE, 6);
    document.paragraph(display_name + " | Erstellt: " + core::Timestamp::now().local_display() +
                           " | Zeilen: " + std::to_string(table.rows.size()),
                       META);
    document.space(mm(5));

    PdfTable pdf;
    const float width = mm(277) / static_cast<float>(table.headers.size());
    pdf.column_widths.assign(table.headers.size(), width);
    const float inner_width = width - pdf.pad_left - pdf.pad_right;
    for (const auto& header : table.headers) {
        pdf.header.push_back(
            {header, header_style(document, header, inner_width), HEADER_BACKGROUND});
    }
    pdf.rows.reserve(table.rows.size());
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
        std::vector<PdfCell> cells;
        cells.reserve(table.rows[r].size());
        for (const auto& cell : table.rows[r]) {
            cells.push_back({text_value(cell), CELL, r % 2 == 0 ? WHITE : STRIPE});
        }
        pdf.rows.push_back(std::move(cells));
    }
    document.table(pdf);
    return document.bytes();
}

}  // namespace pennrix::reports
