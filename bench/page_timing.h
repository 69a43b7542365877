// Page timing over loopback for the benchmarks: median, 95th percentile and processor time of
// one path, and the settings of a data folder made for a benchmark.
#pragma once

#include <httplib.h>

#include <filesystem>
#include <string>

#include "config/settings.h"

namespace pennrix::bench {

struct Timing {
    double median_ms;
    double p95_ms;
    double cpu_ms;  // processor time of the whole process (server and client) per request
};

// GETs the path `rounds` times after three warm-up calls; ends the process on a status other
// than 200.
Timing measure(httplib::Client& client, const std::string& path, int rounds);

// Local mode on `data_dir` with the program's own templates and static files.
config::Settings bench_settings(const std::filesystem::path& data_dir);

}  // namespace pennrix::bench
