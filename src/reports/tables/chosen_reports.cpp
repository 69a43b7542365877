#include "reports/tables/chosen_reports.h"

#include "reports/tables/builders.h"

namespace pennrix::reports {

const std::array<ChosenReport, 5> CHOSEN_REPORTS = {{
    {"fachliste", "Fachliste", write_subject_download_for},
    {"schuelerbericht", "Schülerbericht", write_student_report_for},
    {"zeugnisnoten", "Zeugnisnotenliste", write_final_grades_for},
    {"durchschnittsliste", "Durchschnittsliste", write_averages_for},
    {"noten", "Notenliste", write_grades_for},
}};

const ChosenReport* find_chosen_report(std::string_view key) {
    for (const auto& report : CHOSEN_REPORTS) {
        if (report.key == key)
            return &report;
    }
    return nullptr;
}

}  // namespace pennrix::reports
