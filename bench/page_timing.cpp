#include "page_timing.h"

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace pennrix::bench {

namespace {

using Clock = std::chrono::steady_clock;

// On a machine shared with other work the wall clock mostly measures the wait for a core; the
// process's processor time shows what a request costs.
double process_cpu_ms() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto ms = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
    };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

}  // namespace

Timing measure(httplib::Client& client, const std::string& path, int rounds) {
    std::vector<double> times;
    double cpu_start = 0;
    for (int i = 0; i < rounds + 3; ++i) {
        if (i == 3)
            cpu_start = process_cpu_ms();
        auto start = Clock::now();
        auto reply = client.Get(path);
        std::chrono::duration<double, std::milli> elapsed = Clock::now() - start;
        if (!reply || reply->status != 200) {
            std::fprintf(stderr, "%s: status %d\n", path.c_str(), reply ? reply->status : 0);
            std::exit(1);
        }
        if (i >= 3)  // the first calls warm caches and create nothing but empty results
            times.push_back(elapsed.count());
    }
    const double cpu_ms = (process_cpu_ms() - cpu_start) / rounds;
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], times[(times.size() * 95) / 100], cpu_ms};
}

config::Settings bench_settings(const std::filesystem::path& data_dir) {
    config::Settings settings;
    settings.local_mode = true;
    settings.program_dir = PENNRIX_SOURCE_DIR;
    settings.data_dir = data_dir;
    settings.database_path = data_dir / "pennrix.sqlite3";
    settings.static_root = std::filesystem::path(PENNRIX_SOURCE_DIR) / "static";
    settings.media_root = data_dir / "media";
    settings.secret_key = "bench-signing-key";
    settings.allowed_hosts = {"localhost", "127.0.0.1"};
    settings.static_url = "/static/";
    settings.media_url = "/media/";
    std::filesystem::create_directories(settings.media_root);
    return settings;
}

}  // namespace pennrix::bench
