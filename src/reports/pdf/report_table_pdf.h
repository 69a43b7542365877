// The parts the report PDFs share: title and meta styles, and a report table laid out as a
// striped PDF table whose headers break only between words.
#pragma once

#include <vector>

#include "reports/pdf/pdf_document.h"
#include "reports/tables/table.h"

namespace pennrix::reports {

extern const TextStyle REPORT_TITLE;
extern const TextStyle REPORT_META;

// The columns `columns` of `table` (indexes into its headers) with the given widths in points.
// A header whose longest word is wider than its column is set smaller until that word fits.
PdfTable report_pdf_table(const PdfDocument& document, const Table& table,
                          const std::vector<std::size_t>& columns,
                          const std::vector<float>& widths);

}  // namespace pennrix::reports
