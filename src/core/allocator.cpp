#include "core/allocator.h"

#include <malloc.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>

namespace pennrix::core {

namespace {

// One heap for each of the HTTP engine's I/O threads, on which the handlers run. With fewer,
// concurrent requests wait for each other's heap lock: 4 heaps cost the workspace page a third
// of its throughput on 16 connections, 6 heaps a sixth. The idle trim empties every heap.
constexpr int HEAPS = 8;
// Fixed instead of glibc's sliding thresholds: after one large block (a 20 MB text) it raised
// both, and then kept up to twice that free at the top of every heap, where the idle trim cannot
// reach outside the main heap. Larger blocks are mapped apart and given back when freed.
constexpr int MEGABYTE = 1024 * 1024;
constexpr int TOP_KEPT_BYTES = 2 * MEGABYTE;
constexpr int MAPPED_FROM_BYTES = 2 * MEGABYTE;

std::atomic<std::uint64_t> g_work_done{0};

// How often the trimmer looks at the work done and the resident size.
constexpr std::chrono::milliseconds POLL{100};

// The process's resident size, from /proc/self/statm; 0 when it cannot be read.
std::size_t resident_bytes() {
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm == nullptr)
        return 0;
    unsigned long size = 0;
    unsigned long resident = 0;
    const int read = std::fscanf(statm, "%lu %lu", &size, &resident);
    std::fclose(statm);
    return read == 2 ? resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)) : 0;
}

}  // namespace

void configure_heap() {
    mallopt(M_ARENA_MAX, HEAPS);
    mallopt(M_TRIM_THRESHOLD, TOP_KEPT_BYTES);
    mallopt(M_MMAP_THRESHOLD, MAPPED_FROM_BYTES);
}

void note_heap_work() {
    g_work_done.fetch_add(1, std::memory_order_relaxed);
}

IdleHeapTrimmer::IdleHeapTrimmer(std::chrono::milliseconds idle, std::size_t grown)
    : m_idle(idle), m_grown(grown), m_thread([this] { run(); }) {}

IdleHeapTrimmer::~IdleHeapTrimmer() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void IdleHeapTrimmer::run() {
    using Clock = std::chrono::steady_clock;
    std::uint64_t trimmed_at = g_work_done.load();
    std::uint64_t seen = trimmed_at;
    auto changed = Clock::now();
    std::size_t kept = resident_bytes();  // after the last trim
    const auto trim = [&] {
        malloc_trim(0);
        trimmed_at = seen;
        kept = resident_bytes();
    };
    std::unique_lock lock(m_mutex);
    while (!m_wake.wait_for(lock, POLL, [this] { return m_stopping; })) {
        const std::uint64_t now = g_work_done.load(std::memory_order_relaxed);
        if (now != seen) {
            seen = now;
            changed = Clock::now();
            if (resident_bytes() > kept + m_grown)
                trim();
            continue;
        }
        // Trim once work has paused for the whole interval, and only after new work.
        if (now != trimmed_at && Clock::now() - changed >= m_idle)
            trim();
    }
}

}  // namespace pennrix::core
