#include "app/signal_watcher.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace pennrix::app {
namespace {

using namespace std::chrono_literals;

TEST(SignalWatcher, RunsTheActionOnceOnAStopSignalAndEndsWithItsScope) {
    const sigset_t signals = block_stop_signals();
    std::atomic<int> runs = 0;
    {
        SignalWatcher watcher(signals, [&runs] { ++runs; });
        ::kill(::getpid(), SIGHUP);
        for (int i = 0; i < 500 && runs == 0; ++i)
            std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(runs, 1);

    // Without a signal the watcher's end stops its thread without running the action, and a
    // signal that comes later reaches the next watcher, not a finished action.
    {
        SignalWatcher idle(signals, [&runs] { ++runs; });
    }
    EXPECT_EQ(runs, 1);
    ::kill(::getpid(), SIGTERM);
    std::atomic<int> later = 0;
    {
        SignalWatcher next(signals, [&later] { ++later; });
        for (int i = 0; i < 500 && later == 0; ++i)
            std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(later, 1);
    EXPECT_EQ(runs, 1);
}

}  // namespace
}  // namespace pennrix::app
