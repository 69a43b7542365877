#include "reports/tables/chosen_reports.h"

#include "reports/tables/builders.h"

namespace pennrix::reports {

namespace {

// Downloads say "Aktive Schüler"; only the export archive keeps the plain form of the header.
Table subject_list_for(SQLite::Database& db, const ReportFilter& filter) {
    Table table = subject_report_table_for(db, filter);
    table.headers[4] = "Aktive Schüler";
    return table;
}

}  // namespace

const std::array<ChosenReport, 5> CHOSEN_REPORTS = {{
    {"fachliste", "Fachliste", subject_list_for},
    {"schuelerbericht", "Schülerbericht", student_report_table_for},
    {"zeugnisnoten", "Zeugnisnotenliste", final_grades_table_for},
    {"durchschnittsliste", "Durchschnittsliste", averages_table_for},
    {"noten", "Notenliste", grades_table_for},
}};

const ChosenReport* find_chosen_report(std::string_view key) {
    for (const auto& report : CHOSEN_REPORTS) {
        if (report.key == key)
            return &report;
    }
    return nullptr;
}

}  // namespace pennrix::reports
