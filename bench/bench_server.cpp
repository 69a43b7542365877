// The program as it runs on a teacher's laptop, on the generated 144k-result book: per page and
// download the median time, the server's processor time, the peak resident memory of one request
// above the idle figure before it (VmHWM/VmRSS from /proc) and that of the timed series of
// requests sent one after the other, then the memory left after everything and 2 s idle; the
// SQLite floor (a plain read of the same rows) beside the pages that read them.
//
// bench_server <pennrix> [<baseline pennrix>]: with a baseline binary (today's program, built by
// scripts/bench from bench/baseline-ref), both run in the same bench run on the same data and
// every figure gets its ratio to the baseline.
#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include "db/connection.h"
#include "db/sqlite_engine.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "grade_book_generator.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The pennrix executable serving a data folder on a port, without window or browser.
class Server {
  public:
    Server(const std::string& binary, const fs::path& data_dir, int port) : m_port(port) {
        m_pid = ::fork();
        if (m_pid == 0) {
            const std::string log = (data_dir / "server.log").string();
            std::freopen(log.c_str(), "a", stdout);
            std::freopen(log.c_str(), "a", stderr);
            ::setenv("PENNRIX_DATA_DIR", data_dir.c_str(), 1);
            ::setenv("PENNRIX_PORT", std::to_string(port).c_str(), 1);
            ::setenv("PENNRIX_NO_WINDOW", "1", 1);
            ::setenv("PENNRIX_NO_BROWSER", "1", 1);
            ::execl(binary.c_str(), binary.c_str(), static_cast<char*>(nullptr));
            std::_Exit(127);
        }
        for (int i = 0; i < 600; ++i) {
            int status = 0;
            if (::waitpid(m_pid, &status, WNOHANG) == m_pid)
                break;
            httplib::Client probe("127.0.0.1", port);
            probe.set_connection_timeout(1, 0);
            if (probe.Get("/static/grades/css/pennrix.css"))
                return;
            std::this_thread::sleep_for(50ms);
        }
        std::fprintf(stderr, "%s startet nicht (siehe %s/server.log)\n", binary.c_str(),
                     data_dir.c_str());
        std::exit(1);
    }
    ~Server() {
        ::kill(m_pid, SIGTERM);
        ::waitpid(m_pid, nullptr, 0);
    }
    pid_t pid() const { return m_pid; }
    int port() const { return m_port; }

  private:
    pid_t m_pid = -1;
    int m_port = 0;
};

// A port on 127.0.0.1 that was free a moment ago.
int free_port() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), size);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    ::close(fd);
    return ntohs(address.sin_port);
}

// A field of /proc/<pid>/status in megabytes ("VmRSS", "VmHWM").
double status_mb(pid_t pid, const std::string& field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with(field + ":"))
            return std::stod(line.substr(field.size() + 1)) / 1024.0;
    }
    return 0;
}

// Starts a new peak: VmHWM falls back to the current resident size.
void reset_peak(pid_t pid) {
    std::ofstream("/proc/" + std::to_string(pid) + "/clear_refs") << "5";
}

// The server's processor time so far (user and system), in milliseconds.
double cpu_ms(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    double ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14 || i == 15)
            ticks += std::stod(field);
    }
    return ticks * 1000.0 / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

struct Figures {
    double median_ms = 0;
    double cpu_ms = 0;     // server processor time per request
    double peak_mb = 0;    // the larger VmHWM of two single requests above VmRSS idle before each
    double series_mb = 0;  // VmHWM of the timed series, without pauses, above VmRSS idle before it
};

struct Target {
    std::string name;
    std::string path;
    int rounds;
    double target_ms;  // 0: no target
};

// Idle, as between a teacher's clicks, so that what the last request left can go back; then the
// idle resident size, and VmHWM set back to it. VmHWM is the process's peak since the start or
// the last reset and never falls by itself: without the reset every request would report the
// largest peak of all that ran before it.
double idle_then_reset_peak(const Server& server) {
    std::this_thread::sleep_for(1200ms);
    const double idle_mb = status_mb(server.pid(), "VmRSS");
    reset_peak(server.pid());
    return idle_mb;
}

double peak_above(const Server& server, double idle_mb) {
    return status_mb(server.pid(), "VmHWM") - idle_mb;
}

Figures measure(const Server& server, const Target& target) {
    httplib::Client client("127.0.0.1", server.port());
    client.set_keep_alive(true);
    client.set_read_timeout(120, 0);
    std::vector<double> times;
    const auto get = [&] {
        std::size_t bytes = 0;
        auto reply = client.Get(target.path, [&](const char*, std::size_t size) {
            bytes += size;
            return true;
        });
        if (!reply || reply->status != 200 || bytes == 0) {
            std::fprintf(stderr, "%s: Status %d\n", target.path.c_str(), reply ? reply->status : 0);
            std::exit(1);
        }
    };
    Figures figures;
    // One request on its own, which also warms the caches; another after the series.
    double idle_mb = idle_then_reset_peak(server);
    get();
    figures.peak_mb = peak_above(server, idle_mb);
    idle_mb = idle_then_reset_peak(server);
    const double cpu_start = cpu_ms(server.pid());
    for (int i = 0; i < target.rounds; ++i) {
        const auto start = Clock::now();
        get();
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    figures.cpu_ms = (cpu_ms(server.pid()) - cpu_start) / target.rounds;
    figures.series_mb = peak_above(server, idle_mb);
    idle_mb = idle_then_reset_peak(server);
    get();
    figures.peak_mb = std::max(figures.peak_mb, peak_above(server, idle_mb));
    std::sort(times.begin(), times.end());
    figures.median_ms = times[times.size() / 2];
    return figures;
}

struct Run {
    double start_mb = 0;
    std::vector<Figures> figures;  // in the order of the targets
    double idle_after_mb = 0;      // VmRSS after every target and 2 s idle
};

// The program writes its first automatic backup 20 s after the start (a new book has none yet),
// which takes seconds of processor time: the timed requests begin once that has passed, here as
// when a teacher works, so that no figure carries it. A build without automatic backups only
// waits.
void wait_for_first_backup(const Server& server, Clock::time_point started) {
    std::this_thread::sleep_until(started + 21s);
    double before = cpu_ms(server.pid());
    for (int second = 0; second < 60; ++second) {
        std::this_thread::sleep_for(1s);
        const double now = cpu_ms(server.pid());
        if (now - before < 20)  // idle: less than 2 % of a processor
            return;
        before = now;
    }
}

Run run_all(const std::string& binary, const fs::path& data_dir, const std::vector<Target>& list) {
    const auto started = Clock::now();
    Server server(binary, data_dir, free_port());
    wait_for_first_backup(server, started);
    Run run;
    run.start_mb = status_mb(server.pid(), "VmRSS");
    for (const auto& target : list) {
        run.figures.push_back(measure(server, target));
    }
    std::this_thread::sleep_for(2s);
    run.idle_after_mb = status_mb(server.pid(), "VmRSS");
    // For a look at the idle server (/proc/<pid>/smaps, a debugger): PENNRIX_BENCH_HOLD=seconds.
    if (const char* hold = std::getenv("PENNRIX_BENCH_HOLD")) {
        std::printf("Server %d wartet %s s\n", server.pid(), hold);
        std::fflush(stdout);
        std::this_thread::sleep_for(std::chrono::seconds(std::atoi(hold)));
    }
    std::printf("%s: nach 2 s Ruhe VmRSS %.1f MB, davon anonym %.1f MB, Dateien %.1f MB\n",
                binary.c_str(), run.idle_after_mb, status_mb(server.pid(), "RssAnon"),
                status_mb(server.pid(), "RssFile"));
    return run;
}

// The floor: SQLite alone reading the results a page reads, with their assessments and
// categories, every column of every row taken in its stored type. `results` picks the result ids.
double sqlite_floor_ms(const fs::path& database, const std::string& results, std::int64_t id) {
    auto db_file = pennrix::db::open_sqlite(database.string(), SQLITE_OPEN_READONLY, 0);
    pennrix::db::Connection& db = *db_file;
    const std::string sql =
        "SELECT g.student_id, g.value, g.points, g.participation_symbol, g.is_excused, g.comment, "
        "a.id, a.term, a.weight, a.max_points, a.threshold_1_percent, a.threshold_2_percent, "
        "a.threshold_3_percent, a.threshold_4_percent, a.date, a.title, c.weight, c.entry_type, "
        "c.name FROM grades_grade g JOIN grades_assessment a ON a.id = g.assessment_id "
        "JOIN grades_gradecategory c ON c.id = a.category_id WHERE " +
        results;
    std::vector<double> times;
    for (int round = 0; round < 15; ++round) {
        const auto start = Clock::now();
        auto query = db.prepare(sql);
        if (results.find('?') != std::string::npos)
            query->bind(1, id);
        double sum = 0;
        while (query->step()) {
            for (int column = 0; column < query->column_count(); ++column) {
                const auto kind = query->kind(column);
                if (kind == pennrix::db::ValueKind::text)
                    sum += static_cast<double>(query->text(column).size());
                else if (kind != pennrix::db::ValueKind::null)
                    sum += query->real(column);
            }
        }
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        if (sum < 0)
            std::printf("%f", sum);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "Aufruf: bench_server <pennrix> [<pennrix der Basis>]\n");
        return 2;
    }
    const std::string binary = argv[1];
    const std::optional<std::string> baseline =
        argc > 2 ? std::optional<std::string>(argv[2]) : std::nullopt;
    char pattern[] = "/tmp/pennrix-bench-server-XXXXXX";
    const fs::path data_dir = ::mkdtemp(pattern);
    const fs::path database = data_dir / "pennrix.sqlite3";
    const auto book = pennrix::bench::generate_grade_book(database);

    const auto klasse = [](std::int64_t id) { return "/klassen/" + std::to_string(id) + "/"; };
    const std::string small = klasse(book.school_class_id) +
                              "?fach=" + std::to_string(book.class_group_id) +
                              "&leistung=" + std::to_string(book.assessment_id);
    const std::string large = klasse(book.big_class_id) +
                              "?fach=" + std::to_string(book.big_group_id) +
                              "&leistung=" + std::to_string(book.big_assessment_id);
    const std::string conference = klasse(book.school_class_id) + "konferenz/";
    const std::vector<Target> targets = {
        {"Statische Datei", "/static/grades/css/pennrix.css", 100, 0},
        {"Startseite", "/", 60, 15},
        {"Klasse: Leistungen", small + "&bereich=leistungen", 60, 15},
        {"Klasse: Fachmatrix", small + "&bereich=matrix", 60, 15},
        {"Klasse: Abschlussnoten", small + "&bereich=abschlussnoten", 60, 15},
        {"Notenseite", "/leistungen/" + std::to_string(book.assessment_id) + "/noten/", 60, 15},
        {"Schülerseite", "/schueler/" + std::to_string(book.student_id) + "/", 60, 10},
        {"Konferenz: 1. Halbjahr", conference + "?halbjahr=1", 60, 12},
        {"Konferenz: 2. Halbjahr", conference + "?halbjahr=2", 60, 12},
        {"Konferenz: Gesamt", conference + "?halbjahr=gesamt", 60, 12},
        {"200 Schüler: Fachmatrix", large + "&bereich=matrix", 20, 60},
        {"200 Schüler: Abschlussnoten", large + "&bereich=abschlussnoten", 20, 60},
        {"CSV Notenliste", "/export/noten.csv", 5, 300},
        {"PDF Durchschnittsliste", "/reports/durchschnittsliste.pdf", 5, 300},
        {"CSV Schülerbericht", "/reports/schuelerbericht.csv", 5, 100},
        {"ZIP Exportarchiv", "/reports/export.zip", 3, 800},
    };
    // The rows the pages read, as SQLite alone reads them.
    const std::map<std::string, double> floors = {
        {"Konferenz: Gesamt",
         sqlite_floor_ms(database,
                         "a.class_group_id IN (SELECT id FROM grades_classgroup "
                         "WHERE school_class_id = ?)",
                         book.school_class_id)},
        {"200 Schüler: Fachmatrix",
         sqlite_floor_ms(database, "a.class_group_id = ?", book.big_group_id)},
        {"Schülerseite", sqlite_floor_ms(database, "g.student_id = ?", book.student_id)},
        {"CSV Notenliste", sqlite_floor_ms(database, "1", 0)},
    };

    // The baseline gets the same book in a database of its own schema: it refuses the schema of
    // a newer build. It makes the schema at its first start; the generator only fills it.
    std::optional<Run> before;
    if (baseline) {
        char baseline_pattern[] = "/tmp/pennrix-bench-baseline-XXXXXX";
        const fs::path baseline_dir = ::mkdtemp(baseline_pattern);
        { Server first_start(*baseline, baseline_dir, free_port()); }
        try {
            pennrix::bench::generate_grade_book(baseline_dir / "pennrix.sqlite3",
                                                {10, true, false});
            before = run_all(*baseline, baseline_dir, targets);
        } catch (const std::exception& error) {
            std::printf("Basis nicht vergleichbar (ihr Schema nimmt das Buch nicht): %s\n",
                        error.what());
        }
        fs::remove_all(baseline_dir);
    }
    const Run now = run_all(binary, data_dir, targets);

    // +MB: one request after an idle moment (the target); Serie: the timed requests one after
    // the other, without the pauses in which the server gives memory back.
    std::printf("%-28s %9s %9s %6s %8s %8s %7s %7s %8s %8s %8s %6s\n", "Anfrage", "Basis ms", "ms",
                "x", "B CPU", "CPU", "B +MB", "+MB", "B Serie", "Serie", "SQLite", "Ziel");
    bool all_met = true;
    for (std::size_t i = 0; i < targets.size(); ++i) {
        const Figures& f = now.figures[i];
        const Figures b = before ? before->figures[i] : Figures{};
        const auto floor = floors.find(targets[i].name);
        const bool time_met = targets[i].target_ms == 0 || f.median_ms < targets[i].target_ms;
        const bool memory_met = f.peak_mb <= 48;
        all_met = all_met && time_met && memory_met;
        std::printf(
            "%-28s %9.2f %9.2f %6.2f %8.2f %8.2f %7.1f %7.1f %8.1f %8.1f %8s %6s\n",
            targets[i].name.c_str(), b.median_ms, f.median_ms,
            before ? f.median_ms / b.median_ms : 0.0, b.cpu_ms, f.cpu_ms, b.peak_mb, f.peak_mb,
            b.series_mb, f.series_mb,
            floor == floors.end() ? "-" : std::to_string(floor->second).substr(0, 6).c_str(),
            time_met && memory_met ? "ok" : "VERFEHLT");
    }
    std::printf(
        "Speicher nach dem Start: %s%.1f MB; nach allem und 2 s Ruhe: %s%.1f MB (Ziel < 32)\n",
        before ? ("Basis " + std::to_string(before->start_mb).substr(0, 5) + " MB, jetzt ").c_str()
               : "",
        now.start_mb,
        before ? ("Basis " + std::to_string(before->idle_after_mb).substr(0, 5) + " MB, jetzt ")
                     .c_str()
               : "",
        now.idle_after_mb);
    all_met = all_met && now.idle_after_mb < 32;
    fs::remove_all(data_dir);
    std::printf(all_met ? "Alle Ziele erreicht.\n" : "Nicht alle Ziele erreicht.\n");
    return 0;
}
