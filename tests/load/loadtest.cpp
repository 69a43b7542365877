// `make loadtest`: the real program on loopback under concurrent saves and page reads for a
// bounded time (LOADTEST_SECONDS, default 60), then the checks: no server error, every
// acknowledged save in the database with its history entry, PRAGMA integrity_check ok.
// Prints throughput and latency percentiles; exits 1 when a check fails.
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "child_process.h"
#include "form_client.h"
#include "support/test_files.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using pennrix::test::FormClient;

constexpr int WRITERS = 4;
constexpr int READERS = 4;
constexpr int MAX_REQUESTS_PER_CLIENT = 200000;
const char* const READ_PATHS[] = {"/", "/notenschluessel/"};

struct Stats {
    std::mutex mutex;
    std::map<std::string, std::vector<double>> latencies_ms;  // by kind of request
    std::map<int, int> statuses;
    int failures = 0;

    void add(const std::string& kind, Clock::duration took, int status) {
        std::lock_guard lock(mutex);
        latencies_ms[kind].push_back(std::chrono::duration<double, std::milli>(took).count());
        ++statuses[status];
    }
};

double percentile(std::vector<double>& values, double share) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<std::size_t>(share * values.size()))];
}

int seconds_from_environment() {
    const char* text = std::getenv("LOADTEST_SECONDS");
    const int seconds = text ? std::atoi(text) : 60;
    return std::clamp(seconds, 1, 600);
}

std::string saved_name(int writer, int save) {
    return "Last " + std::to_string(writer) + "-" + std::to_string(save);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "Aufruf: pennrix-loadtest <pfad/zu/pennrix>\n";
        return 2;
    }
    const auto duration = std::chrono::seconds(seconds_from_environment());
    pennrix::testing::TempDir dir("pennrix-load");
    const auto database = dir.path() / "pennrix.sqlite3";
    const int port = pennrix::testing::free_port();
    pennrix::testing::ChildProcess program(argv[1], {{"PENNRIX_DATA_DIR", dir.path().string()},
                                                     {"PENNRIX_PORT", std::to_string(port)},
                                                     {"PENNRIX_NO_WINDOW", "1"},
                                                     {"PENNRIX_NO_BROWSER", "1"},
                                                     {"PENNRIX_NO_UPDATE_CHECK", "1"}});
    if (!program.wait_for_output("Zum Beenden", 30s)) {
        std::cerr << "Pennrix ist nicht gestartet.\n";
        return 1;
    }

    Stats stats;
    std::vector<int> acknowledged(WRITERS, -1);
    std::vector<std::int64_t> ids(WRITERS, 0);
    const auto end = Clock::now() + duration;
    std::vector<std::thread> clients;
    for (int writer = 0; writer < WRITERS; ++writer) {
        clients.emplace_back([&, writer] {
            const FormClient client(port);
            const auto created =
                client.post(pennrix::test::SCALE_TEMPLATE_CREATE,
                            pennrix::test::scale_template_fields(saved_name(writer, -1)));
            const auto id = pennrix::test::scale_template_id(database, saved_name(writer, -1));
            if (!pennrix::test::is_acknowledged(created) || !id) {
                std::lock_guard lock(stats.mutex);
                ++stats.failures;
                return;
            }
            ids[writer] = *id;
            for (int save = 0; save < MAX_REQUESTS_PER_CLIENT && Clock::now() < end; ++save) {
                const auto started = Clock::now();
                const auto reply =
                    client.post(pennrix::test::scale_template_path(*id),
                                pennrix::test::scale_template_fields(saved_name(writer, save)));
                stats.add("Speichern", Clock::now() - started, reply.status);
                if (!pennrix::test::is_acknowledged(reply)) {
                    std::lock_guard lock(stats.mutex);
                    ++stats.failures;
                    return;
                }
                acknowledged[writer] = save;
            }
        });
    }
    for (int reader = 0; reader < READERS; ++reader) {
        clients.emplace_back([&, reader] {
            const FormClient client(port);
            for (int i = 0; i < MAX_REQUESTS_PER_CLIENT && Clock::now() < end; ++i) {
                const std::string path = READ_PATHS[(i + reader) % std::size(READ_PATHS)];
                const auto started = Clock::now();
                const auto reply = client.get(path);
                stats.add("Lesen " + path, Clock::now() - started, reply.status);
            }
        });
    }
    for (auto& client : clients)
        client.join();
    program.send_signal(SIGTERM);
    const auto finished = program.finish(30s);

    bool ok = stats.failures == 0 && finished.exit_status == 0;
    std::cout << "Dauer: " << duration.count() << " s, " << WRITERS << " Schreibende, " << READERS
              << " Lesende\n";
    for (auto& [kind, values] : stats.latencies_ms) {
        std::cout << kind << ": " << values.size() << " Anfragen, "
                  << static_cast<double>(values.size()) / static_cast<double>(duration.count())
                  << "/s, p50 " << percentile(values, 0.50) << " ms, p95 "
                  << percentile(values, 0.95) << " ms, p99 " << percentile(values, 0.99)
                  << " ms, max " << percentile(values, 1.0) << " ms\n";
    }
    for (const auto& [status, count] : stats.statuses) {
        std::cout << "Status " << status << ": " << count << "\n";
        ok = ok && status < 500;
    }
    const std::string integrity = pennrix::test::integrity_check(database);
    std::cout << "integrity_check: " << integrity << "\n";
    ok = ok && integrity == "ok";
    int lost = 0;
    for (int writer = 0; writer < WRITERS; ++writer) {
        for (int save = 0; save <= acknowledged[writer]; ++save) {
            if (!pennrix::test::history_has_new_value(database, saved_name(writer, save)))
                ++lost;
        }
        if (acknowledged[writer] >= 0 &&
            pennrix::test::scale_template_id(database, saved_name(writer, acknowledged[writer])) !=
                std::optional<std::int64_t>(ids[writer])) {
            ++lost;
        }
    }
    std::cout << "Verlorene Speicherungen: " << lost << "\n";
    ok = ok && lost == 0;
    if (!finished.err.empty())
        std::cout << "Ausgabe des Programms (stderr):\n" << finished.err << "\n";
    std::cout << (ok ? "Lasttest bestanden." : "Lasttest NICHT bestanden.") << std::endl;
    return ok ? 0 : 1;
}
