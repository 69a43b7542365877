// A report table as a spreadsheet file (.xlsx): one sheet, written and sent row by row.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/zip_stream.h"
#include "reports/tables/table.h"

namespace pennrix::reports {

// The table does not fit a spreadsheet (more rows than a sheet holds); the message is German.
class XlsxFailed : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Writes one table as a .xlsx file into `output` while its rows come, with one sheet named after
// the table's title. Decimals become numbers shown with their places, whole numbers numbers,
// dates dates ("dd.mm.yyyy"), texts inline texts (never formulas); the header row is bold, frozen
// and carries the filter buttons.
//
// Column widths follow the header and the first HELD_ROWS rows: the widths come before the rows
// in the sheet, so those rows are held back until they are known, and every later row goes out
// at once. Memory therefore stays small for a table of any size. The file is complete after
// `end`; `row` returns false once `output` refused bytes.
class XlsxSheet : public TableSink {
  public:
    static constexpr std::size_t HELD_ROWS = 1000;

    XlsxSheet(core::ZipStreamWriter::Output output, std::string_view title);

    void begin(const std::vector<std::string>& headers) override;
    // Throws XlsxFailed for a row beyond the last a sheet holds.
    bool row(const TableRow& row) override;
    void end() override;

  private:
    void start_row();
    void write_cell(std::size_t column, const Cell& cell);
    void write_text(std::size_t column, std::string_view text, int style);
    // A number cell; `append_value` appends the value's digits and gives the room it needs.
    template <class AppendValue>
    void write_number(std::size_t column, int style, AppendValue append_value);
    void open_cell(std::size_t column, int style, std::string_view type);
    void widen(std::size_t column, std::size_t characters);
    int decimal_style(int places);
    void release_held_rows();
    void send_when_full();

    core::ZipStreamWriter m_zip;
    std::string m_sheet_name;
    std::vector<std::string> m_columns;  // letters, by column
    std::vector<std::size_t> m_widths;   // characters, by column
    std::vector<int> m_decimal_places;   // of each decimal style, in style order
    std::string m_xml;                   // sheet XML not yet handed to the archive
    std::string m_row_number;            // of the row being written, in digits
    std::size_t m_rows = 0;              // written so far, the header included
    bool m_holding = true;
};

// A sheet name a spreadsheet accepts: at most 31 characters, none of []:*?/\, no apostrophe at
// either end, never empty.
std::string sheet_name_of(std::string_view title);

// A whole table written with XlsxSheet.
void write_xlsx(const Table& table, std::string_view title, core::ZipStreamWriter::Output output);

}  // namespace pennrix::reports
