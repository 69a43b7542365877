// The reports that can be drawn for a chosen year, class, subject and term: the four named
// reports and the full grade list.
#pragma once

#include <array>
#include <string_view>

#include "reports/tables/report_filter.h"
#include "reports/tables/table.h"

namespace pennrix::db {
class Connection;
}
namespace pennrix::reports {

// Writes the part of a table that the filter covers into `sink`, row by row.
using FilteredProducer = void (*)(db::Connection& db, const ReportFilter& filter, TableSink& sink);

struct ChosenReport {
    std::string_view key;    // "zeugnisnoten"; also the file name's start
    std::string_view label;  // "Zeugnisnotenliste": the page's, the sheet's and the PDF's title
    FilteredProducer write;
};

extern const std::array<ChosenReport, 5> CHOSEN_REPORTS;

// The report of a key, or null for any other key.
const ChosenReport* find_chosen_report(std::string_view key);

}  // namespace pennrix::reports
