/*
 * Ties each report key to its title, file names and a plain function pointer that builds its
 * table, so a caller can produce a report from its key alone. Both functions search the same
 * constant array.
 */
#include "reports/tables/report_definitions.h"

#include <stdexcept>
#include <string>

#include "reports/tables/builders.h"

namespace pennrix::reports {

const std::array<ReportDefinition, 4> REPORT_DEFINITIONS = {{
    {"fachliste", "Fachliste", "fachliste.pdf", "fachliste.csv", subject_report_table},
    {"schuelerbericht", "Schuelerbericht", "schuelerbericht.pdf", "schuelerbericht.csv",
     student_report_table},
    {"zeugnisnoten", "Zeugnisnotenliste", "zeugnisnoten.pdf", "zeugnisnoten.csv",
     final_grades_table},
    {"durchschnittsliste", "Durchschnittsliste", "durchschnittsliste.pdf", "durchschnittsliste.csv",
     averages_table},
}};

// The result points into the constant array, so it stays valid for the whole run and the caller
// must not free it.
const ReportDefinition* find_report(std::string_view key) {
    for (const auto& definition : REPORT_DEFINITIONS) {
        if (definition.key == key)
            return &definition;
    }
    return nullptr;
}

Table report_table(SQLite::Database& db, std::string_view key) {
    const ReportDefinition* definition = find_report(key);
    if (definition == nullptr)
        throw std::invalid_argument("unknown report key: " + std::string(key));
    return definition->build(db);
}

}  // namespace pennrix::reports
