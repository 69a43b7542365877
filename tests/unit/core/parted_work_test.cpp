#include "core/parted_work.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "core/parallel_for.h"

namespace pennrix::core {
namespace {

using Batch = std::vector<int>;

TEST(PartedWork, EveryPartsBatchesReachOneThreadInTheOrderAdded) {
    constexpr std::size_t PARTS = 3;
    // Written only by each part's own thread: a second thread or a batch out of order shows.
    std::vector<std::vector<int>> seen(PARTS);
    std::vector<std::set<std::thread::id>> threads(PARTS);
    {
        PartedWork<Batch> work(PARTS, 2, [&](std::size_t part, Batch& batch) {
            threads[part].insert(std::this_thread::get_id());
            if (batch.front() % 5 == 0)
                std::this_thread::sleep_for(std::chrono::microseconds(300));
            seen[part].insert(seen[part].end(), batch.begin(), batch.end());
        });
        for (int i = 0; i < 300; ++i) {
            Batch batch = work.spare();
            EXPECT_TRUE(batch.empty());
            batch.assign({i, i});
            work.add(static_cast<std::size_t>(i) % PARTS, std::move(batch));
        }
        work.finish();
    }
    for (std::size_t part = 0; part < PARTS; ++part) {
        std::vector<int> expected;
        for (int i = static_cast<int>(part); i < 300; i += PARTS)
            expected.insert(expected.end(), {i, i});
        EXPECT_EQ(seen[part], expected) << part;
        EXPECT_EQ(threads[part].size(), 1u);
        EXPECT_EQ(threads[part].count(std::this_thread::get_id()), 0u);
    }
}

TEST(PartedWork, ProducersOnSeveralThreadsAllGetRoomAgain) {
    // Each producer fills its own part, whose queue is full at almost every add, and they end at
    // different times: room made in one part must reach the producer waiting for it, not another
    // one, or that producer waits forever once the others are done.
    constexpr std::size_t PARTS = 3;
    for (int round = 0; round < 50; ++round) {
        std::vector<int> counts(PARTS, 0);
        PartedWork<Batch> work(PARTS, 1, [&](std::size_t part, Batch&) { ++counts[part]; });
        for_each_in_parallel(PARTS, PARTS, [&](std::size_t part) {
            for (std::size_t i = 0; i < 5 + 40 * part; ++i)
                work.add(part, Batch{0});
        });
        work.finish();
        EXPECT_EQ(counts, (std::vector<int>{5, 45, 85}));
    }
}

TEST(PartedWork, AFailureReachesTheProducerAndStopsEveryPart) {
    std::atomic<int> worked{0};
    PartedWork<Batch> work(2, 1, [&](std::size_t part, Batch& batch) {
        if (part == 1 && batch.front() == 3)
            throw std::runtime_error("kaputt");
        ++worked;
    });
    bool thrown = false;
    try {
        // Part 1 fails on its second batch; adding goes on until the producer hears of it.
        for (int i = 1; i < 100000 && !thrown; i += 2) {
            work.add(0, Batch{i - 1});
            work.add(1, Batch{i});
        }
        work.finish();
    } catch (const std::runtime_error& error) {
        thrown = true;
        EXPECT_STREQ(error.what(), "kaputt");
    }
    EXPECT_TRUE(thrown);
    EXPECT_THROW(work.finish(), std::runtime_error);
    EXPECT_LT(worked.load(), 100000);
}

TEST(PartedWork, LeavingWithoutFinishingDropsWhatWaits) {
    std::atomic<int> worked{0};
    {
        PartedWork<Batch> work(1, 8, [&](std::size_t, Batch&) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            ++worked;
        });
        for (int i = 0; i < 8; ++i)
            work.add(0, Batch{i});
    }
    EXPECT_LT(worked.load(), 8);
}

TEST(ForEachInParallel, RunsEveryIndexOnceAndRethrowsTheFirstFailure) {
    std::vector<std::atomic<int>> runs(1000);
    for_each_in_parallel(runs.size(), 4, [&](std::size_t i) { ++runs[i]; });
    for (const auto& count : runs)
        EXPECT_EQ(count.load(), 1);
    EXPECT_THROW(for_each_in_parallel(50, 3,
                                      [](std::size_t i) {
                                          if (i == 7)
                                              throw std::runtime_error("kaputt");
                                      }),
                 std::runtime_error);
    int ran = 0;
    for_each_in_parallel(0, 4, [&](std::size_t) { ++ran; });
    EXPECT_EQ(ran, 0);
}

}  // namespace
}  // namespace pennrix::core
