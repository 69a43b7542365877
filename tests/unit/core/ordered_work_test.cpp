#include "core/ordered_work.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>

namespace pennrix::core {
namespace {

TEST(OrderedWork, GivesTheJobsBytesBackInTheOrderTheyCame) {
    OrderedWork work(3);
    std::string taken;
    std::string expected;
    for (int i = 0; i < 200; ++i) {
        // Jobs of uneven length, so that a job finishing early would show.
        work.add([i](std::string& out) {
            if (i % 7 == 0)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            out = std::to_string(i) + ";";
        });
        expected += std::to_string(i) + ";";
        for (std::string& text : work.finished(false)) {
            taken += text;
            work.give_back(std::move(text));
        }
    }
    for (const std::string& text : work.finished(true))
        taken += text;
    EXPECT_EQ(taken, expected);
}

TEST(OrderedWork, AFailedJobReachesTheCallerAndTheJobsAfterItAreDropped) {
    OrderedWork work(4);
    int ran_after = 0;
    work.add([](std::string& out) { out = "a"; });
    work.add([](std::string&) { throw std::runtime_error("kaputt"); });
    work.add([&](std::string&) { ++ran_after; });
    EXPECT_THROW(work.finished(true), std::runtime_error);
    EXPECT_EQ(ran_after, 0);
    EXPECT_THROW(work.add([](std::string&) {}), std::runtime_error);
}

TEST(OrderedWork, DroppedWorkGivesNothingBack) {
    OrderedWork work(2);
    work.add([](std::string& out) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        out = "alt";
    });
    work.add([](std::string& out) { out = "alt"; });
    work.drop_all();
    work.add([](std::string& out) { out = "neu"; });
    std::string taken;
    for (const std::string& text : work.finished(true))
        taken += text;
    EXPECT_EQ(taken, "neu");
}

}  // namespace
}  // namespace pennrix::core
