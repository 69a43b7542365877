// The reports on a large grade book: the export archive, every CSV table, a 5,000-row PDF and
// the import of the exported archive, each against its time budget, with the peak memory.
#include <sys/resource.h>
#include "db/connection.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "core/allocator.h"
#include "core/zip_archive.h"
#include "db/migrations.h"
#include "reports/archive/export_zip.h"
#include "reports/import/data_import.h"
#include "reports/pdf/report_pdf.h"
#include "reports/tables/builders.h"
#include "reports/tables/csv.h"

namespace {

using namespace pennrix;
using json = nlohmann::json;

// The number of classes; a smaller count given as the first argument makes a quicker profile run.
int classes = 34;
// These constants multiply with the class count. 34 classes give 34 x 25 = 850 students and 34 x 6
// = 204 subject groups; 204 x 20 = 4,080 assessments with 25 results each make 102,000 results,
// and 850 x 6 = 5,100 final grades.
constexpr int STUDENTS_PER_CLASS = 25;
constexpr int SUBJECTS_PER_CLASS = 6;
constexpr int ASSESSMENTS_PER_SUBJECT = 20;

// The large grade book (at 34 classes) as a data document: 5,100 students and final grades,
// 4,080 assessments, 102,000 results, 25,500 audit entries.
json large_grade_book() {
    // The brace depth decides the JSON type: a list of pairs that start with a string becomes an
    // object, and one more pair of braces around it makes an array holding that object. The school
    // year needs that extra level, the school profile does not.
    json data = {{"school_profile", {{"school_name", "Benchmark-Schule"}}},
                 {"school_years",
                  {{{"id", 1},
                    {"name", "2025/26"},
                    {"starts_on", "2025-09-01"},
                    {"ends_on", "2026-06-30"},
                    {"is_active", true}}}}};
    // The counters live outside the class loop, so ids keep rising across classes and stay unique
    // within their table. They are incremented before use, so the first id is 1.
    std::int64_t student_id = 0, group_id = 0, category_id = 0, assessment_id = 0, grade_id = 0,
                 final_id = 0;
    const char* subjects[] = {"Deutsch",  "Englisch",   "Mathematik",
                              "Biologie", "Geschichte", "Physik"};
    for (int c = 1; c <= classes; ++c) {
        // Indexing a missing key creates a null value, and push_back turns null into an array, so
        // none of the lists has to be set up first.
        data["school_classes"].push_back(
            {{"id", c}, {"school_year_id", 1}, {"name", std::to_string(c) + "A"}, {"notes", ""}});
        // Holds the ids of this class only, so that its groups give results and final grades to
        // their own students.
        std::vector<std::int64_t> students;
        for (int s = 0; s < STUDENTS_PER_CLASS; ++s) {
            students.push_back(++student_id);
            data["students"].push_back({{"id", student_id},
                                        {"school_class_id", c},
                                        {"first_name", "Vorname" + std::to_string(s)},
                                        {"last_name", "Nachname" + std::to_string(student_id)},
                                        {"is_active", true}});
        }
        for (int g = 0; g < SUBJECTS_PER_CLASS; ++g) {
            data["class_groups"].push_back({{"id", ++group_id},
                                            {"school_class_id", c},
                                            {"school_year_id", 1},
                                            {"name", std::to_string(c) + "A"},
                                            {"subject", subjects[g]},
                                            {"active_term", 1}});
            data["categories"].push_back({{"id", ++category_id},
                                          {"class_group_id", group_id},
                                          {"name", "Schularbeit"},
                                          {"weight", "2.00"},
                                          {"entry_type", "points"}});
            for (int a = 0; a < ASSESSMENTS_PER_SUBJECT; ++a) {
                // The term alternates with a % 2 + 1, which gives each subject ten assessments in
                // each term.
                data["assessments"].push_back({{"id", ++assessment_id},
                                               {"class_group_id", group_id},
                                               {"title", "Test " + std::to_string(a + 1)},
                                               {"category_id", category_id},
                                               {"date", "2025-10-01"},
                                               {"term", a % 2 + 1},
                                               {"max_points", "24.00"}});
                for (auto student : students) {
                    // Points run from 10.50 to 23.50 and so stay below the maximum of 24.00; grade
                    // 16, for example, gets 10 + 16 % 14 = 12, so 12.50.
                    data["grades"].push_back(
                        {{"id", ++grade_id},
                         {"student_id", student},
                         {"assessment_id", assessment_id},
                         {"points", std::to_string(10 + (grade_id % 14)) + ".50"},
                         {"created_at", "2025-10-02T08:00:00Z"},
                         {"updated_at", "2025-10-02T08:00:00Z"}});
                    // Every fourth result gets an audit entry. Dividing the id by 4 numbers the
                    // entries without gaps: result 8 gives entry 2. The new points repeat the
                    // formula of the result itself, so both must be changed together.
                    if (grade_id % 4 == 0) {
                        data["grade_audit_logs"].push_back(
                            {{"id", grade_id / 4},
                             {"grade_id", grade_id},
                             {"changed_at", "2025-10-02T08:00:00.250Z"},
                             {"new_points", std::to_string(10 + (grade_id % 14)) + ".50"},
                             {"new_comment", "erste Eingabe"}});
                    }
                }
            }
            for (auto student : students) {
                data["final_grades"].push_back({{"id", ++final_id},
                                                {"student_id", student},
                                                {"class_group_id", group_id},
                                                {"midyear_grade", 2}});
            }
        }
    }
    return data;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Counts the processor time of all threads in the process, so a report that used several threads
// could show more of it than wall time.
double cpu_seconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Prints the wall time against the budget, and the processor time, which stays meaningful
// while other work shares the machine.
template <class Work>
void measure(const char* name, double budget_seconds, Work work) {
    // Runs the work once, without warm-up, so first-time costs are part of the figure. The budget
    // only feeds the printed ratio: 1.5 s against 2.0 s prints 0.75, and a ratio above 1 stops
    // nothing.
    auto start = std::chrono::steady_clock::now();
    double cpu_start = cpu_seconds();
    work();
    double took = seconds_since(start);
    std::printf("%-38s %7.3f s   budget %4.1f s   ratio %.2f   cpu %.3f s\n", name, took,
                budget_seconds, took / budget_seconds, cpu_seconds() - cpu_start);
}

std::unique_ptr<db::Connection> fresh_database(const std::filesystem::path& path) {
    auto db = db::open_database(path);
    db::migrate(*db);
    return db;
}

}  // namespace

int main(int argc, char** argv) {
    core::configure_heap();  // as the program does
    if (argc > 1)
        classes = std::max(1, std::atoi(argv[1]));
    auto folder = std::filesystem::temp_directory_path() / "pennrix-bench-reports";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);

    core::ZipWriter seed_writer;
    seed_writer.add_bytes("manifest.json", json{{"format", "pennrix-export-v1"}}.dump());
    seed_writer.add_bytes("data/pennrix.json", large_grade_book().dump());
    std::string seed = seed_writer.finish();
    auto db = fresh_database(folder / "large.sqlite3");
    reports::import_export_zip(*db, folder / "media", seed);

    std::string archive;
    measure("export archive", 2.0,
            [&] { archive = reports::build_export_zip(*db, folder / "media"); });
    const std::pair<const char*, reports::TableProducer> tables[] = {
        {"CSV fachliste", reports::write_subject_report},
        {"CSV schuelerbericht", reports::write_student_report},
        {"CSV zeugnisnoten", reports::write_final_grades},
        {"CSV durchschnittsliste", reports::write_averages},
        {"CSV noten-export", reports::write_grades},
        {"CSV noten-audit", reports::write_grade_audit},
    };
    for (const auto& [name, produce] : tables) {
        measure(name, 2.0, [&, produce = produce] {
            std::size_t bytes = 0;
            reports::CsvWriter writer([&bytes](std::string_view piece) {
                bytes += piece.size();
                return true;
            });
            produce(*db, writer);
        });
    }
    measure("PDF zeugnisnoten (5,100 rows)", 1.0,
            [&] { reports::build_report_pdf(*db, "zeugnisnoten"); });
    auto empty = fresh_database(folder / "empty.sqlite3");
    measure("import of the exported archive", 5.0,
            [&] { reports::import_export_zip(*empty, folder / "media2", archive); });

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("archive %.1f MB, peak memory %.0f MB\n", static_cast<double>(archive.size()) / 1e6,
                static_cast<double>(usage.ru_maxrss) / 1024.0);
    std::filesystem::remove_all(folder);
    return 0;
}
