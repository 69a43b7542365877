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

// The rows of a report as the cells of the PDF's table, striped, without keeping the report's
// own cells.
class PdfTableSink : public TableSink {
  public:
    void begin(const std::vector<std::string>& headers) override {
        const float width = mm(277) / static_cast<float>(headers.size());
        m_table.column_widths.assign(headers.size(), width);
        for (const auto& header : headers) {
            m_table.header.push_back({header, HEADER, HEADER_BACKGROUND});
        }
    }
    bool row(const TableRow& row) override {
        const Color background = m_table.rows.size() % 2 == 0 ? WHITE : STRIPE;
        std::vector<PdfCell> cells;
        cells.reserve(row.size());
        for (const auto& cell : row) {
            cells.push_back({text_value(cell), CELL, background});
        }
        m_table.rows.push_back(std::move(cells));
        return true;
    }
    void end() override {}
    const PdfTable& table() const { return m_table; }

  private:
    PdfTable m_table;
};

}  // namespace

std::string build_report_pdf(SQLite::Database& db, std::string_view key) {
    const ReportDefinition* report = find_report(key);
    if (report == nullptr)
        throw std::invalid_argument("unknown report key");
    PdfDocument document{std::string(report->title)};
    PdfTableSink rows;
    report->write(db, rows);
    std::string display_name = records::SchoolProfileRepository(db).load().display_name();

    document.paragraph(std::string(report->title), TITLE, 6);
    document.paragraph(display_name + " | Erstellt: " + core::Timestamp::now().local_display() +
                           " | Zeilen: " + std::to_string(rows.table().rows.size()),
                       META);
    document.space(mm(5));
    document.table(rows.table());
    return document.bytes();
}

}  // namespace pennrix::reports
