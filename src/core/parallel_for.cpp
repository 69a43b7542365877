#include "core/parallel_for.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace pennrix::core {

void for_each_in_parallel(std::size_t count, std::size_t threads,
                          const std::function<void(std::size_t index)>& work) {
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    std::mutex failure_mutex;
    std::exception_ptr failure;
    auto run_one = [&](std::size_t i) {
        try {
            work(i);
        } catch (...) {
            std::lock_guard lock(failure_mutex);
            if (!failure)
                failure = std::current_exception();
            failed = true;
        }
    };
    auto run = [&] {
        for (std::size_t i = next++; i < count && !failed; i = next++)
            run_one(i);
    };
    if (count == 0)
        return;
    next = 1;  // index 0 is the caller's
    std::vector<std::thread> helpers;
    const std::size_t wanted = std::min(threads, count);
    try {
        for (std::size_t t = 1; t < wanted; ++t)
            helpers.emplace_back(run);
    } catch (...) {
        // No thread to be had: the caller's does the rest.
    }
    run_one(0);
    run();
    for (std::thread& helper : helpers)
        helper.join();
    if (failure)
        std::rethrow_exception(failure);
}

std::size_t helper_threads(std::size_t most) {
    const std::size_t cores = std::thread::hardware_concurrency();
    return std::clamp<std::size_t>(cores > 1 ? cores - 1 : 1, 1, std::max<std::size_t>(most, 1));
}

}  // namespace pennrix::core
