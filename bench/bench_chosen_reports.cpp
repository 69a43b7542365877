// The chosen reports of one class and the spreadsheet of the full grade list on the generated
// book of 224,000 results, against their budgets, with the memory the spreadsheet adds.
#include "db/connection.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/allocator.h"
#include "grade_book_generator.h"
#include "records/class_group_repository.h"
#include "reports/pdf/chosen_report_pdf.h"
#include "reports/tables/builders.h"
#include "reports/tables/chosen_reports.h"
#include "reports/tables/csv.h"
#include "reports/xlsx/xlsx_sheet.h"

namespace {

using namespace pennrix;
using Clock = std::chrono::steady_clock;

double cpu_seconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Wall time against the budget and the processor time, which stays meaningful while other work
// shares the machine.
template <class Work>
void measure(const std::string& name, double budget_seconds, Work work) {
    const auto start = Clock::now();
    const double cpu_start = cpu_seconds();
    work();
    const double took = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("%-44s %7.3f s   budget %5.3f s   ratio %.2f   cpu %.3f s\n", name.c_str(), took,
                budget_seconds, took / budget_seconds, cpu_seconds() - cpu_start);
}

// A figure of /proc/self/status in MB ("VmRSS", "VmHWM").
double status_mb(const std::string& key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(key + ":", 0) == 0)
            return std::stod(line.substr(key.size() + 1)) / 1024.0;
    }
    return 0;
}

// Starts a fresh peak: the kernel sets VmHWM back to the current resident size.
void reset_peak_memory() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

}  // namespace

int main() {
    core::configure_heap();  // as the program does
    char pattern[] = "/tmp/pennrix-bench-chosen-XXXXXX";
    const std::filesystem::path folder = ::mkdtemp(pattern);
    const auto book = bench::generate_grade_book(folder / "book.sqlite3");
    auto db = db::open_database(folder / "book.sqlite3");
    std::printf("Generated %lld results\n", static_cast<long long>(book.result_count));

    // First, while the process is still small: the spreadsheet of every result.
    reset_peak_memory();
    const double before = status_mb("VmRSS");
    // As the download writes it: produced, packed and handed over piece by piece.
    measure("XLSX noten-export (all results)", 1.5, [&] {
        std::size_t bytes = 0;
        reports::XlsxSheet sheet(
            [&bytes](std::string_view piece) {
                bytes += piece.size();
                return true;
            },
            "Notenliste");
        reports::write_grades(*db, sheet);
        std::printf("  %.1f MB file\n", static_cast<double>(bytes) / 1e6);
    });
    std::printf("  memory grew by %.1f MB (budget 48 MB)\n", status_mb("VmHWM") - before);

    measure("CSV noten-export (all results), for comparison", 1.5, [&] {
        std::size_t bytes = 0;
        reports::CsvWriter writer([&bytes](std::string_view piece) {
            bytes += piece.size();
            return true;
        });
        reports::write_grades(*db, writer);
    });

    // The chosen reports of one class of the 144,000-result part, whole year and first term.
    const records::ClassGroup group = records::ClassGroupRepository(*db).get(book.class_group_id);
    for (const bool first_term : {false, true}) {
        reports::ReportFilter filter;
        filter.school_year_id = group.school_year_id;
        filter.school_class_id = book.school_class_id;
        if (first_term)
            filter.term = records::Term::FIRST;
        const std::string term = first_term ? ", 1. Halbjahr" : "";
        for (const auto& report : reports::CHOSEN_REPORTS) {
            measure("CSV " + std::string(report.key) + " of one class" + term, 0.05, [&] {
                std::size_t bytes = 0;
                reports::CsvWriter writer([&bytes](std::string_view piece) {
                    bytes += piece.size();
                    return true;
                });
                report.write(*db, filter, writer);
            });
        }
        measure("PDF zeugnisnoten of one class" + term, 0.05, [&] {
            reports::TableCollector rows;
            reports::write_final_grades_for(*db, filter, rows);
            reports::build_chosen_report_pdf(*db, "Zeugnisnotenliste", rows.take(),
                                             {"", "1A", "", first_term ? "1. Halbjahr" : "Gesamt"});
        });
    }
    std::filesystem::remove_all(folder);
    return 0;
}
