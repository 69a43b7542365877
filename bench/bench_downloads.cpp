// The four large downloads produced in the process itself on the generated 144k-result book,
// without HTTP: the median time and processor time of each, against its target. A smaller number
// of classes as the first argument makes a quick run for a profiler (valgrind --tool=callgrind);
// PENNRIX_BENCH_ONLY=<part of a name> runs only the downloads whose name contains it;
// PENNRIX_BENCH_OUTPUT=<folder> keeps the bytes of each download there, for comparing builds;
// PENNRIX_BENCH_KEEP=1 keeps the data folder with the generated book (its path is printed);
// PENNRIX_BENCH_TRIM=1 prints the resident memory after each round and malloc_trim.
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/allocator.h"
#include "db/connection.h"
#include "grade_book_generator.h"
#include "reports/archive/export_zip.h"
#include "reports/pdf/report_pdf.h"
#include "reports/tables/builders.h"
#include "reports/tables/csv.h"

namespace {

using namespace pennrix;
namespace fs = std::filesystem;

double cpu_ms() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// A figure of this process's /proc status in MB ("VmRSS", "VmHWM").
double status_mb(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0)
            return std::atof(line.c_str() + std::strlen(field) + 1) / 1024.0;
    }
    return 0;
}

// Starts the peak (VmHWM) over from the present resident size.
void reset_peak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

struct Download {
    const char* name;
    double target_ms;
    const char* file_name;
    std::function<void(db::Connection&, const reports::TextOutput&)> produce;
};

void write_csv(db::Connection& db, reports::TableProducer produce,
               const reports::TextOutput& output) {
    reports::CsvWriter writer(output);
    produce(db, writer);
}

}  // namespace

int main(int argc, char** argv) {
    core::configure_heap();  // as the program does
    const int classes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const char* only = std::getenv("PENNRIX_BENCH_ONLY");
    char pattern[] = "/tmp/pennrix-bench-downloads-XXXXXX";
    const fs::path folder = ::mkdtemp(pattern);
    const fs::path database = folder / "pennrix.sqlite3";
    const auto book = bench::generate_grade_book(database, {classes, classes >= 10, true});
    std::printf("%lld Ergebnisse\n", static_cast<long long>(book.result_count));
    auto db = db::open_database(database);

    const std::vector<Download> downloads = {
        {"CSV Notenliste", 300, "noten-export.csv",
         [](auto& db, const auto& output) { write_csv(db, reports::write_grades, output); }},
        {"PDF Durchschnittsliste", 300, "durchschnittsliste.pdf",
         [](auto& db, const auto& output) {
             output(reports::build_report_pdf(db, "durchschnittsliste"));
         }},
        {"CSV Schülerbericht", 100, "schuelerbericht.csv",
         [](auto& db, const auto& output) {
             write_csv(db, reports::write_student_report, output);
         }},
        {"ZIP Exportarchiv", 800, "pennrix-export.zip",
         [&folder](auto& db, const auto& output) {
             reports::write_export_zip(db, folder / "media", output);
         }},
    };
    const char* output_folder = std::getenv("PENNRIX_BENCH_OUTPUT");
    std::printf("%-24s %9s %9s %10s %7s %6s\n", "Download", "ms", "CPU ms", "Bytes", "+MB", "Ziel");
    for (const auto& download : downloads) {
        if (only && std::string(download.name).find(only) == std::string::npos)
            continue;
        std::vector<double> times, cpu;
        std::size_t bytes = 0;
        double peak_mb = 0;
        for (int round = 0; round < rounds; ++round) {
            reset_peak();
            const double before_mb = status_mb("VmRSS:");
            // As a streamed download runs: inside one read transaction.
            db->exec("BEGIN");
            const auto start = std::chrono::steady_clock::now();
            const double cpu_start = cpu_ms();
            std::string kept;
            bytes = 0;
            download.produce(*db, [&](std::string_view piece) {
                bytes += piece.size();
                if (output_folder)
                    kept += piece;
                return true;
            });
            cpu.push_back(cpu_ms() - cpu_start);
            times.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count());
            db->exec("ROLLBACK");
            peak_mb = std::max(peak_mb, status_mb("VmHWM:") - before_mb);
            if (std::getenv("PENNRIX_BENCH_TRIM")) {
                malloc_trim(0);
                std::printf("  nach malloc_trim: VmRSS %.1f MB\n", status_mb("VmRSS:"));
            }
            if (output_folder)
                std::ofstream(fs::path(output_folder) / download.file_name, std::ios::binary)
                    << kept;
        }
        std::sort(times.begin(), times.end());
        std::sort(cpu.begin(), cpu.end());
        const double median = times[times.size() / 2];
        std::printf("%-24s %9.1f %9.1f %10zu %7.1f %6s\n", download.name, median,
                    cpu[cpu.size() / 2], bytes, peak_mb,
                    classes >= 10 ? (median < download.target_ms ? "ok" : "VERFEHLT") : "-");
    }
    if (std::getenv("PENNRIX_BENCH_KEEP"))
        std::printf("Daten in %s\n", folder.c_str());
    else
        fs::remove_all(folder);
    return 0;
}
