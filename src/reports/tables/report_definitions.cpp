#include "reports/tables/report_definitions.h"

#include <stdexcept>
#include <string>

namespace pennrix::reports {

const std::array<ReportDefinition, 4> REPORT_DEFINITIONS = {{
    {"fachliste", "Fachliste", "fachliste.pdf", "fachliste.csv", write_subject_report},
    {"schuelerbericht", "Schuelerbericht", "schuelerbericht.pdf", "schuelerbericht.csv",
     write_student_report},
    {"zeugnisnoten", "Zeugnisnotenliste", "zeugnisnoten.pdf", "zeugnisnoten.csv",
     write_final_grades},
    {"durchschnittsliste", "Durchschnittsliste", "durchschnittsliste.pdf", "durchschnittsliste.csv",
     write_averages},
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

Table report_table(db::Connection& db, std::string_view key) {
    const ReportDefinition* definition = find_report(key);
    if (definition == nullptr)
        throw std::invalid_argument("unknown report key: " + std::string(key));
    return collect_table(db, definition->write);
}

Table collect_table(db::Connection& db, TableProducer produce) {
    TableCollector collector;
    produce(db, collector);
    return collector.take();
}

}  // namespace pennrix::reports
