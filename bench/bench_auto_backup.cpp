// Pages while an automatic backup is written: the idle median of a few pages against their
// median while archives of the generated grade book (144,000 + 80,000 results) are written one
// after the other on a background thread, as the program's backup thread does. Target: within
// 2x of idle.
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "core/allocator.h"
#include "grade_book_generator.h"
#include "maintenance/backup/backup_archive.h"
#include "page_timing.h"
#include "pages/shell.h"
#include "web/http/server.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using pennrix::bench::measure;

constexpr double TARGET_RATIO = 2.0;
constexpr int ROUNDS = 60;

}  // namespace

int main() {
    pennrix::core::configure_heap();
    char pattern[] = "/tmp/pennrix-bench-XXXXXX";
    const fs::path data_dir = ::mkdtemp(pattern);
    const auto settings = pennrix::bench::bench_settings(data_dir);
    const auto book = pennrix::bench::generate_grade_book(settings.database_path);
    std::printf("Generated %lld results, database %.1f MiB\n",
                static_cast<long long>(book.result_count),
                static_cast<double>(fs::file_size(settings.database_path)) / (1024.0 * 1024.0));

    pennrix::web::HttpServer server(pennrix::pages::build_application(settings));
    const int port = server.start_in_background(0);
    httplib::Client client("127.0.0.1", port);
    client.set_keep_alive(true);
    client.set_read_timeout(60, 0);

    const std::string klasse = "/klassen/" + std::to_string(book.school_class_id) + "/";
    const std::vector<std::pair<std::string, std::string>> pages = {
        {"Startseite", "/"},
        {"Klasse: Leistungen",
         klasse + "?fach=" + std::to_string(book.class_group_id) +
             "&bereich=leistungen&leistung=" + std::to_string(book.assessment_id)},
        {"Schülerseite", "/schueler/" + std::to_string(book.student_id) + "/"},
        {"Konferenz", klasse + "konferenz/"},
    };
    std::vector<double> idle;
    for (const auto& [name, path] : pages)
        idle.push_back(measure(client, path, ROUNDS).median_ms);

    // Archives one after the other for as long as the pages are measured.
    std::atomic<bool> stop{false};
    std::atomic<int> written{0};
    std::atomic<double> archive_seconds{0};
    std::thread writer([&] {
        const fs::path archive = data_dir / "backups" / "bench.zip";
        fs::create_directories(archive.parent_path());
        while (!stop) {
            const auto start = Clock::now();
            pennrix::maintenance::write_backup_archive(settings, archive, "");
            archive_seconds = std::chrono::duration<double>(Clock::now() - start).count();
            ++written;
        }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the copy is under way
    bool all_met = true;
    std::printf("%-24s %12s %14s %8s %8s\n", "Seite", "Leerlauf ms", "Sicherung ms", "x", "Ziel");
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const double busy = measure(client, pages[i].second, ROUNDS).median_ms;
        const double ratio = busy / idle[i];
        const bool met = ratio <= TARGET_RATIO;
        all_met = all_met && met;
        std::printf("%-24s %12.2f %14.2f %8.2f %8s\n", pages[i].first.c_str(), idle[i], busy, ratio,
                    met ? "ok" : "VERFEHLT");
    }
    stop = true;
    writer.join();
    std::printf(
        "Archive geschrieben: %d, zuletzt in %.1f s (%.1f MiB)\n", written.load(),
        archive_seconds.load(),
        static_cast<double>(fs::file_size(data_dir / "backups" / "bench.zip")) / (1024.0 * 1024.0));
    server.stop();
    fs::remove_all(data_dir);
    std::printf(all_met ? "Alle Ziele erreicht.\n" : "Nicht alle Ziele erreicht.\n");
    return 0;
}
