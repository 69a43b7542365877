// The CSV text of a report table, as downloads and the export archive write it.
#pragma once

#include <string>

#include "reports/tables/table.h"

namespace pennrix::reports {

// Byte-order mark, the header row, then the rows; fields separated by ";", quoted only when they
// hold ";", a double quote, CR or LF (inner quotes doubled); every row ends with CR LF. UTF-8.
std::string csv_text(const Table& table);

}  // namespace pennrix::reports
