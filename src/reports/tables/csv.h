// The CSV text of a report table, as downloads and the export archive write it.
#pragma once

#include <string>
#include <string_view>

#include "reports/tables/table.h"

namespace pennrix::reports {

// Byte-order mark, the header row, then the rows; fields separated by ";", quoted only when they
// hold ";", a double quote, CR or LF (inner quotes doubled); every row ends with CR LF. UTF-8.
// A text cell that a spreadsheet would run as a formula gets a leading apostrophe.
std::string csv_text(const Table& table);

// True for a text that a spreadsheet opening the file would take for a formula: more than one
// character, starting with "=", "+", "-", "@", a tab or a carriage return; the participation
// symbols ("+~", "~-", ...) excepted.
bool reads_as_formula(std::string_view text);

// One cell as a CSV field's content (before quoting): `text_value`, with the apostrophe in front
// of a text that reads as a formula. Numbers, dates and empty cells are never changed.
std::string csv_cell_text(const Cell& cell);

}  // namespace pennrix::reports
