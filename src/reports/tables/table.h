// A report table: header texts and rows of cells, and how a cell is written as text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/date_time.h"
#include "core/decimal.h"

namespace pennrix::reports {

// Nothing (an empty cell), a text, a whole number, an exact decimal or a calendar date.
using Cell = std::variant<std::monostate, std::string, std::int64_t, core::Decimal, core::Date>;
using TableRow = std::vector<Cell>;

struct Table {
    std::vector<std::string> headers;
    std::vector<TableRow> rows;  // each with one cell per header
};

// Where a table goes row by row (a CSV writer, a PDF table, a spreadsheet sheet), so that no
// producer has to hold a whole table. `begin` once, then `row` for each row, then `end`.
class TableSink {
  public:
    virtual ~TableSink() = default;
    virtual void begin(const std::vector<std::string>& headers) = 0;
    // False once the receiver is gone (a client that disconnected): the producer stops early and
    // returns without calling `end`.
    virtual bool row(const TableRow& row) = 0;
    virtual void end() = 0;
};

// Keeps the whole table, for the small tables and the tests that want it whole.
class TableCollector : public TableSink {
  public:
    void begin(const std::vector<std::string>& headers) override;
    bool row(const TableRow& row) override;
    void end() override {}
    Table take() { return std::move(m_table); }

  private:
    Table m_table;
};

// The cell as written into CSV files and PDF cells: texts as stored, whole numbers in digits,
// decimals with the places they carry and a full stop ("19.50", "2.0", "2"), dates
// "2026-10-05", nothing as the empty text.
std::string text_value(const Cell& cell);
// The same text appended to `out`.
void append_text_value(std::string& out, const Cell& cell);
// A date's text ("2026-10-05") into the ten bytes at `out`; false, with nothing written, for a
// year without four digits, whose text only `text_value` writes.
bool write_iso_date(char* out, const core::Date& date);

// Cells of the fixed choices: "ja"/"nein" and a missing decimal as an empty cell.
Cell yes_no(bool value);
Cell optional_cell(const std::optional<core::Decimal>& value);
Cell optional_cell(const std::optional<std::int64_t>& value);

}  // namespace pennrix::reports
