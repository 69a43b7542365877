// Reading the change history table of a page back as cells by column heading.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace pennrix::test {

using HistoryTableRow = std::map<std::string, std::string>;

// The body rows of the first table with class "history-table", each as heading to the cell's
// text (tags removed, entities of the escaper decoded, blanks trimmed).
std::vector<HistoryTableRow> history_table(const std::string& body);

// The same rows, only the listed columns, joined by " | " per row: easy to compare as a table.
std::vector<std::string> history_columns(const std::string& body,
                                         const std::vector<std::string>& headings);

}  // namespace pennrix::test
