#include "core/allocator.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace pennrix::core {
namespace {

using namespace std::chrono_literals;

double resident_mb() {
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    unsigned long size = 0;
    unsigned long resident = 0;
    EXPECT_EQ(std::fscanf(statm, "%lu %lu", &size, &resident), 2);
    std::fclose(statm);
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) /
           (1024.0 * 1024.0);
}

// A request's memory, freed again but held apart by small blocks that stay, in the heap of the
// thread that used it: the heap cannot hand it back by itself.
std::vector<void*> leave_freed_memory_in_a_thread_heap(std::size_t megabytes) {
    std::vector<void*> kept;
    std::thread request([&] {
        std::vector<void*> blocks;
        for (std::size_t i = 0; i < megabytes * 16; ++i) {
            void* block = std::malloc(64 * 1024);
            std::memset(block, 1, 64 * 1024);
            blocks.push_back(block);
            kept.push_back(std::malloc(64));
        }
        for (void* block : blocks)
            std::free(block);
        note_heap_work();
    });
    request.join();
    return kept;
}

TEST(IdleHeapTrimmer, GivesFreedMemoryOfAnotherThreadsHeapBackAfterAPause) {
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "AddressSanitizer has a heap of its own, which malloc_trim does not reach";
#endif
    const IdleHeapTrimmer trimmer(50ms);
    const double before = resident_mb();
    const std::vector<void*> kept = leave_freed_memory_in_a_thread_heap(64);
    EXPECT_GT(resident_mb(), before + 48);
    // Generous: the trim comes after two quiet intervals, a busy machine may delay it.
    const auto give_up = std::chrono::steady_clock::now() + 10s;
    while (resident_mb() > before + 16 && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(20ms);
    EXPECT_LT(resident_mb(), before + 16);
    for (void* block : kept)
        std::free(block);
}

}  // namespace
}  // namespace pennrix::core
