// The parts the report PDFs share: title and meta styles, and a report table laid out as a
// striped PDF table whose headers break only between words.
#pragma once

#include <vector>

#include "reports/pdf/pdf_document.h"
#include "reports/tables/table.h"

namespace pennrix::reports {

extern const TextStyle REPORT_TITLE;
extern const TextStyle REPORT_META;

// The rows of a whole-book report as the cells of the PDF's table, striped, in columns of equal
// width, without keeping the report's own cells.
class PdfTableSink : public TableSink {
  public:
    explicit PdfTableSink(const PdfDocument& document) : m_document(document) {}
    void begin(const std::vector<std::string>& headers) override;
    bool row(const TableRow& row) override;
    void end() override {}
    const PdfTable& table() const { return m_table; }

  private:
    const PdfDocument& m_document;
    PdfTable m_table;
};

// The columns `columns` of `table` (indexes into its headers) with the given widths in points.
PdfTable report_pdf_table(const PdfDocument& document, const Table& table,
                          const std::vector<std::size_t>& columns,
                          const std::vector<float>& widths);

}  // namespace pennrix::reports
