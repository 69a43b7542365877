// The four named reports: key, title, file names and table builder.
#pragma once

#include <array>
#include <string_view>

#include "reports/tables/builders.h"

namespace pennrix::reports {

struct ReportDefinition {
    std::string_view key;    // "fachliste"
    std::string_view title;  // "Fachliste" (plain ASCII; the PDF title)
    std::string_view pdf_file_name;
    std::string_view csv_file_name;
    TableProducer write;
};

// In this order; the export archive writes the report files in it.
extern const std::array<ReportDefinition, 4> REPORT_DEFINITIONS;

// The definition of a key, or null for any other key.
const ReportDefinition* find_report(std::string_view key);

// The table of a named report; a key outside the definitions is a programming mistake and throws
// std::invalid_argument (the routes check the key first).
Table report_table(db::Connection& db, std::string_view key);

}  // namespace pennrix::reports
