// Page speed on a large generated grade book: median and 95th percentile of each page over
// loopback, and each page's ratio to the same server's static-file response (the floor).
#include <httplib.h>
#include "db/connection.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "config/settings.h"
#include "core/allocator.h"
#include "grade_book_generator.h"
#include "page_timing.h"
#include "pages/history/history_lines.h"
#include "pages/shell.h"
#include "records/history_search.h"
#include "services/history/history_view.h"
#include "web/http/server.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using pennrix::bench::bench_settings;
using pennrix::bench::measure;

}  // namespace

int main() {
    // As the program does at its start.
    pennrix::core::configure_heap();
    char pattern[] = "/tmp/pennrix-bench-XXXXXX";
    fs::path data_dir = ::mkdtemp(pattern);
    auto settings = bench_settings(data_dir);
    auto generation_start = Clock::now();
    auto book = pennrix::bench::generate_grade_book(settings.database_path);
    std::chrono::duration<double> generation = Clock::now() - generation_start;
    std::printf("Generated %lld results in %.1f s\n", static_cast<long long>(book.result_count),
                generation.count());

    pennrix::web::HttpServer server(pennrix::pages::build_application(settings));
    int port = server.start_in_background(0);
    httplib::Client client("127.0.0.1", port);
    client.set_keep_alive(true);
    client.set_read_timeout(60, 0);

    auto klasse = [](std::int64_t id) { return "/klassen/" + std::to_string(id) + "/"; };
    std::string small =
        klasse(book.school_class_id) + "?fach=" + std::to_string(book.class_group_id);
    std::string large = klasse(book.big_class_id) + "?fach=" + std::to_string(book.big_group_id);
    std::string conference = klasse(book.school_class_id) + "konferenz/";
    std::string small_pick = "&leistung=" + std::to_string(book.assessment_id);
    std::string large_pick = "&leistung=" + std::to_string(book.big_assessment_id);
    std::string history = "/verlauf/?";
    auto id = [](std::int64_t value) { return std::to_string(value); };
    struct Page {
        std::string name;
        std::string path;
        int rounds;
        double target_ms;
    };
    const std::vector<Page> pages = {
        {"Statische Datei (Boden)", "/static/grades/css/pennrix.css", 300, 0},
        {"Startseite", "/", 200, 20},
        {"Klasse: Leistungen", small + "&bereich=leistungen" + small_pick, 200, 20},
        {"Klasse: Fachmatrix", small + "&bereich=matrix" + small_pick, 200, 20},
        {"Klasse: Kategorien", small + "&bereich=kategorien" + small_pick, 200, 20},
        {"Klasse: Abschlussnoten", small + "&bereich=abschlussnoten" + small_pick, 200, 20},
        {"Notenseite", "/leistungen/" + std::to_string(book.assessment_id) + "/noten/", 200, 20},
        {"Verlauf", "/verlauf/", 100, 20},
        {"Verlauf: Klasse", history + "klasse=" + id(book.school_class_id), 100, 20},
        {"Verlauf: Fach", history + "fach=" + id(book.class_group_id), 100, 20},
        {"Verlauf: Schüler", history + "schueler=" + id(book.student_id), 100, 20},
        {"Verlauf: Leistung", history + "leistung=" + id(book.assessment_id), 100, 20},
        {"Verlauf: Noten", history + "art=noten", 100, 20},
        {"Verlauf: Löschungen", history + "art=loeschungen", 100, 20},
        {"Verlauf: Zeitraum", history + "von=2026-01-12&bis=2026-01-14", 100, 20},
        {"Verlauf: Suche", history + "suche=Leistung%2012", 100, 20},
        {"Verlauf: Suche Zahl", history + "suche=1%2C0", 100, 20},
        {"Verlauf: kombiniert",
         history + "klasse=" + id(book.school_class_id) + "&art=noten&suche=gut&von=2026-01-11",
         100, 20},
        {"Verlauf: Ältere Einträge", history + "vor=2026-01-20%2009%3A30%3A00&vor_eintrag=a5000",
         100, 20},
        {"Schülerseite", "/schueler/" + std::to_string(book.student_id) + "/", 200, 20},
        {"Elterngespräch", "/schueler/" + std::to_string(book.student_id) + "/elterngespraech/",
         200, 20},
        {"Wie kommt die Note zustande?",
         "/schueler/" + std::to_string(book.student_id) + "/faecher/" +
             std::to_string(book.class_group_id) + "/stand/?halbjahr=gesamt",
         200, 20},
        {"Frühwarnung", klasse(book.school_class_id) + "fruehwarnung/?grenzfall=1", 200, 20},
        {"Gefährdete einer Klasse", klasse(book.school_class_id) + "gefaehrdet.json", 200, 20},
        {"Konferenz: 1. Halbjahr", conference + "?halbjahr=1", 200, 20},
        {"Konferenz: 2. Halbjahr", conference + "?halbjahr=2", 200, 20},
        {"Konferenz: Gesamt", conference + "?halbjahr=gesamt", 200, 20},
        {"200 Schüler: Leistungen", large + "&bereich=leistungen" + large_pick, 40, 100},
        {"200 Schüler: Fachmatrix", large + "&bereich=matrix" + large_pick, 40, 100},
        {"200 Schüler: Abschlussnoten", large + "&bereich=abschlussnoten" + large_pick, 40, 100},
    };
    double floor_ms = 0;
    bool all_met = true;
    std::printf("%-30s %10s %10s %10s %10s %8s\n", "Seite", "Median ms", "95 % ms", "CPU ms",
                "x Boden", "Ziel");
    // For a profiler, not for figures: PENNRIX_BENCH_ROUNDS=n runs every page n times only,
    // PENNRIX_BENCH_ONLY=text only the floor and the pages whose name contains the text.
    const char* rounds_override = std::getenv("PENNRIX_BENCH_ROUNDS");
    const char* only = std::getenv("PENNRIX_BENCH_ONLY");
    for (const auto& page : pages) {
        if (only && page.target_ms != 0 && page.name.find(only) == std::string::npos)
            continue;
        auto timing =
            measure(client, page.path,
                    rounds_override ? std::max(1, std::atoi(rounds_override)) : page.rounds);
        if (page.target_ms == 0)
            floor_ms = timing.median_ms;
        bool met = page.target_ms == 0 || timing.median_ms < page.target_ms;
        all_met = all_met && met;
        std::printf("%-30s %10.2f %10.2f %10.2f %10.1f %8s\n", page.name.c_str(), timing.median_ms,
                    timing.p95_ms, timing.cpu_ms, timing.median_ms / floor_ms,
                    page.target_ms == 0 ? "-" : (met ? "ok" : "VERFEHLT"));
    }
    // The history blocks of the grade page and the student page, read alone on the same book:
    // what they add to their pages (at most 2 ms each).
    auto db = pennrix::db::open_database(settings.database_path);
    std::printf("\n%-30s %10s %10s %8s\n", "Verlauf-Block", "Median ms", "Seite ohne", "Ziel");
    struct Block {
        std::string name;
        std::string page;
        pennrix::records::HistorySearch search;
    };
    pennrix::records::HistorySearch results;
    results.assessment_id = book.assessment_id;
    results.kind = pennrix::records::HistoryKind::RESULTS;
    pennrix::records::HistorySearch grades;
    grades.student_id = book.student_id;
    grades.kind = pennrix::records::HistoryKind::GRADES;
    const std::vector<Block> blocks = {
        {"Notenseite", "/leistungen/" + std::to_string(book.assessment_id) + "/noten/", results},
        {"Schülerseite", "/schueler/" + std::to_string(book.student_id) + "/", grades},
    };
    auto median_of = [](int rounds, const auto& run) {
        std::vector<double> times;
        for (int i = 0; i < rounds; ++i) {
            auto start = Clock::now();
            run();
            std::chrono::duration<double, std::milli> elapsed = Clock::now() - start;
            times.push_back(elapsed.count());
        }
        std::sort(times.begin(), times.end());
        return times[times.size() / 2];
    };
    for (const auto& block : blocks) {
        double block_ms = median_of(200, [&] {
            pennrix::services::history_page(*db, block.search,
                                            pennrix::pages::history::HISTORY_BLOCK_LIMIT);
        });
        double page_ms = measure(client, block.page, 50).median_ms;
        bool met = block_ms < 2.0;
        all_met = all_met && met;
        std::printf("%-30s %10.2f %10.2f %8s\n", block.name.c_str(), block_ms, page_ms - block_ms,
                    met ? "ok" : "VERFEHLT");
    }
    // The text searches of both logs with the trigram index beside the plain comparison of every
    // walked entry (the same rows), and what the index adds to the file.
    using pennrix::records::TextLookup;
    std::printf("\n%-30s %10s %10s %8s\n", "Verlauf-Textsuche", "Index ms", "ohne ms", "Faktor");
    for (const std::string text : {"Leistung 12", "1,0", "gut", "Schüler 7"}) {
        pennrix::records::HistorySearch search;
        search.text = text;
        auto both_logs = [&](TextLookup lookup) {
            return median_of(100, [&] {
                pennrix::records::search_change_log(*db, search, 500, lookup);
                pennrix::records::search_grade_audit(*db, search, 500, lookup);
            });
        };
        double indexed_ms = both_logs(TextLookup::INDEXED);
        double plain_ms = both_logs(TextLookup::PLAIN);
        std::printf("%-30s %10.2f %10.2f %8.1f\n", ("\"" + text + "\"").c_str(), indexed_ms,
                    plain_ms, plain_ms / indexed_ms);
    }
    auto sizes = db->prepare(
        "SELECT coalesce(sum(CASE WHEN name LIKE 'history\\_%' ESCAPE '\\' THEN pgsize END), 0), "
        "sum(pgsize) FROM dbstat");
    sizes->step();
    std::printf("Textindex des Verlaufs: %.2f MB von %.2f MB der Datei\n",
                static_cast<double>(sizes->int64(0)) / 1e6,
                static_cast<double>(sizes->int64(1)) / 1e6);
    server.stop();
    fs::remove_all(data_dir);
    std::printf(all_met ? "Alle Ziele erreicht.\n" : "Nicht alle Ziele erreicht.\n");
    return 0;
}
