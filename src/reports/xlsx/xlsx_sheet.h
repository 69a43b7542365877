// A report table as a spreadsheet file (.xlsx): one sheet, written row by row.
#pragma once

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "reports/tables/table.h"

namespace pennrix::reports {

// The spreadsheet could not be written (disk full, temporary folder gone); the message is German.
class XlsxFailed : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Writes one table into a new .xlsx file at `file`, with one sheet named after the table's title.
// The library keeps only the current row in memory and spills the rest into `temp_folder`, so a
// table of any size costs little memory. Decimals become numbers shown with their places, whole
// numbers numbers, dates dates ("dd.mm.yyyy"), texts texts (never formulas); the header row is
// bold, frozen and carries the filter buttons; column widths follow the content. The file is
// complete after `end`. Every step throws XlsxFailed when the library reports an error.
class XlsxSheet : public TableSink {
  public:
    XlsxSheet(const std::filesystem::path& file, std::string_view title,
              const std::filesystem::path& temp_folder);
    ~XlsxSheet() override;
    XlsxSheet(const XlsxSheet&) = delete;
    XlsxSheet& operator=(const XlsxSheet&) = delete;

    void begin(const std::vector<std::string>& headers) override;
    bool row(const TableRow& row) override;
    void end() override;

  private:
    struct Impl;
    std::unique_ptr<Impl> m;
};

// A sheet name a spreadsheet accepts: at most 31 characters, none of []:*?/\, never empty.
std::string sheet_name_of(std::string_view title);

// A whole table written with XlsxSheet.
void write_xlsx(const Table& table, std::string_view title, const std::filesystem::path& file,
                const std::filesystem::path& temp_folder);

}  // namespace pennrix::reports
