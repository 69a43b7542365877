// `make loadtest`: the real program on loopback for a bounded time (LOADTEST_SECONDS, default 60)
// while writers save grade columns, final grades and assessments and readers read the workspace,
// the grade matrix and the conference page. Then the checks: no server error, every acknowledged
// save in the database with its audit entries, PRAGMA integrity_check ok.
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
#include "save_streams.h"
#include "support/test_files.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using pennrix::test::FormClient;

constexpr int LANES = 2;  // each with one writer per kind of save
constexpr int STUDENTS = 25;
constexpr int READERS = 4;
// A client stops at this count or at the deadline, whichever comes first.
constexpr int MAX_REQUESTS_PER_CLIENT = 200000;

// Shared by all client threads. add() takes the mutex itself, while code that changes failures
// directly has to take it first; main reads everything without it once the threads are joined.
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

// Sorts the caller's vector in place. For 10 values, share 0.50 picks index 5, the sixth smallest;
// share 1.0 would give index 10 and is held at 9, the maximum.
double percentile(std::vector<double>& values, double share) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<std::size_t>(share * values.size()))];
}

int seconds_from_environment() {
    const char* text = std::getenv("LOADTEST_SECONDS");
    // atoi gives 0 for text that is not a number, which the clamp raises to 1 second; 900 is cut
    // to 600.
    const int seconds = text ? std::atoi(text) : 60;
    return std::clamp(seconds, 1, 600);
}

}  // namespace

// Starts the program, adds the grade book, runs writers and readers until a common deadline, stops
// the program and only then checks what was saved. Wrong usage returns 2, to tell it from a failed
// run.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "Aufruf: pennrix-loadtest <pfad/zu/pennrix>\n";
        return 2;
    }
    const auto duration = std::chrono::seconds(seconds_from_environment());
    // Declared before program and therefore destroyed after it, so the folder outlives the process
    // object that uses it.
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

    const auto book = pennrix::test::add_grade_book(database, LANES, STUDENTS);
    const auto read_paths = pennrix::test::reading_paths(book);
    struct Stream {
        pennrix::test::SaveKind kind;
        int lane;
        // Number of the last acknowledged save, -1 for none. One writer thread sets it, and main
        // reads it after the join.
        int acknowledged = -1;
    };
    // Must be complete before the threads start: they hold references to its elements, which a
    // growing vector would invalidate.
    std::vector<Stream> streams;
    for (int lane = 0; lane < LANES; ++lane) {
        for (const auto kind : pennrix::test::SAVE_KINDS)
            streams.push_back({kind, lane});
    }

    Stats stats;
    // All clients share this deadline but test it between requests, so a request begun just before
    // it still finishes.
    const auto end = Clock::now() + duration;
    std::vector<std::thread> clients;
    for (auto& stream : streams) {
        clients.emplace_back([&] {
            const FormClient client(port);
            const std::string kind = "Speichern " + pennrix::test::kind_name(stream.kind);
            for (int save = 0; save < MAX_REQUESTS_PER_CLIENT && Clock::now() < end; ++save) {
                const auto request =
                    pennrix::test::save_request(book, stream.kind, stream.lane, save);
                const auto started = Clock::now();
                const auto reply = client.post(request.path, request.fields);
                stats.add(kind, Clock::now() - started, reply.status);
                // The writer stops at its first unacknowledged save, so acknowledged stands for
                // every number from 0 up to it, without gaps. The failed request's latency and
                // status are already recorded.
                if (!pennrix::test::is_acknowledged(reply)) {
                    std::lock_guard lock(stats.mutex);
                    ++stats.failures;
                    return;
                }
                stream.acknowledged = save;
            }
        });
    }
    for (int reader = 0; reader < READERS; ++reader) {
        // reader is copied because the loop variable changes while the threads run. The writers
        // can capture stream by reference, since it names a vector element that stays in place.
        clients.emplace_back([&, reader] {
            const FormClient client(port);
            for (int i = 0; i < MAX_REQUESTS_PER_CLIENT && Clock::now() < end; ++i) {
                // The offset starts the readers on different paths: with 3 paths, reader 1 goes
                // through 1, 2, 0.
                const std::string& path = read_paths[(i + reader) % read_paths.size()];
                const auto started = Clock::now();
                const auto reply = client.get(path);
                stats.add("Lesen " + path, Clock::now() - started, reply.status);
                if (reply.status != 200) {
                    std::lock_guard lock(stats.mutex);
                    ++stats.failures;
                    return;
                }
            }
        });
    }
    // Joining before the signal keeps the shutdown from cutting off requests that would then count
    // as failures.
    for (auto& client : clients)
        client.join();
    program.send_signal(SIGTERM);
    const auto finished = program.finish(30s);

    bool ok = stats.failures == 0 && finished.exit_status == 0;
    std::cout << "Dauer: " << duration.count() << " s, " << streams.size() << " Schreibende, "
              << READERS << " Lesende\n";
    // Not const, because percentile sorts the values. The rate below divides by the configured
    // duration, not by a measured one.
    for (auto& [kind, values] : stats.latencies_ms) {
        std::cout << kind << ": " << values.size() << " Anfragen, "
                  << static_cast<double>(values.size()) / static_cast<double>(duration.count())
                  << "/s, p50 " << percentile(values, 0.50) << " ms, p95 "
                  << percentile(values, 0.95) << " ms, p99 " << percentile(values, 0.99)
                  << " ms, max " << percentile(values, 1.0) << " ms\n";
    }
    for (const auto& [status, count] : stats.statuses) {
        std::cout << "Status " << status << ": " << count << "\n";
        // A 4xx status does not fail the run at this point; for a reader it has already been
        // counted in stats.failures.
        ok = ok && status < 500;
    }
    const std::string integrity = pennrix::test::integrity_check(database);
    std::cout << "integrity_check: " << integrity << "\n";
    ok = ok && integrity == "ok";
    int lost = 0;
    // Counts reported problems rather than saves, so one stream can add several. Streams with
    // acknowledged at -1 are checked as well.
    for (const auto& stream : streams) {
        for (const auto& problem : pennrix::test::check_stream(database, book, stream.kind,
                                                               stream.lane, stream.acknowledged)) {
            std::cout << problem << "\n";
            ++lost;
        }
    }
    std::cout << "Fehlende oder falsche Speicherungen: " << lost << "\n";
    ok = ok && lost == 0;
    // Output on stderr is shown for information and does not change the result.
    if (!finished.err.empty())
        std::cout << "Ausgabe des Programms (stderr):\n" << finished.err << "\n";
    std::cout << (ok ? "Lasttest bestanden." : "Lasttest NICHT bestanden.") << std::endl;
    return ok ? 0 : 1;
}
