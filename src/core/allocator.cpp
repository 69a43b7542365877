#include "core/allocator.h"

#include <malloc.h>

#include <atomic>
#include <cstdint>

namespace pennrix::core {

namespace {

// One heap for each thread that serves requests: the HTTP engine's 16 I/O threads, on which the
// handlers run, its 4 producers of streamed bodies and the main thread. With fewer, concurrent
// requests wait for each other's heap lock: 4 heaps cost the workspace page a third of its
// throughput on 16 connections, 8 heaps for the 16 I/O threads a fifth. Heaps are only made for
// threads that allocate; the idle trim empties every heap.
constexpr int HEAPS = 24;
// Fixed instead of glibc's sliding thresholds: after one large block (a 20 MB text) it raised
// both, and then kept up to twice that free at the top of every heap, where the idle trim cannot
// reach outside the main heap. Larger blocks are mapped apart and given back when freed.
constexpr int MEGABYTE = 1024 * 1024;
constexpr int TOP_KEPT_BYTES = 2 * MEGABYTE;
constexpr int MAPPED_FROM_BYTES = 2 * MEGABYTE;

std::atomic<std::uint64_t> g_work_done{0};

}  // namespace

void configure_heap() {
    mallopt(M_ARENA_MAX, HEAPS);
    mallopt(M_TRIM_THRESHOLD, TOP_KEPT_BYTES);
    mallopt(M_MMAP_THRESHOLD, MAPPED_FROM_BYTES);
}

void note_heap_work() {
    g_work_done.fetch_add(1, std::memory_order_relaxed);
}

IdleHeapTrimmer::IdleHeapTrimmer(std::chrono::milliseconds idle)
    : m_idle(idle), m_thread([this] { run(); }) {}

IdleHeapTrimmer::~IdleHeapTrimmer() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void IdleHeapTrimmer::run() {
    std::uint64_t trimmed_at = g_work_done.load();
    std::uint64_t seen = trimmed_at;
    std::unique_lock lock(m_mutex);
    while (!m_wake.wait_for(lock, m_idle, [this] { return m_stopping; })) {
        const std::uint64_t now = g_work_done.load(std::memory_order_relaxed);
        // Trim once work has paused for a whole interval, and only after new work.
        if (now == seen && now != trimmed_at) {
            malloc_trim(0);
            trimmed_at = now;
        }
        seen = now;
    }
}

}  // namespace pennrix::core
