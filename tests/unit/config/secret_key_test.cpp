#include "config/secret_key.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <barrier>
#include <set>
#include <thread>
#include <vector>

#include "support/test_files.h"

namespace pennrix::config {
namespace {

namespace fs = std::filesystem;

// Two first starts at the same moment must sign with one key: each of them reads or writes the
// file, and none may see it empty or write a second key over the first. Also when an empty file
// (an interrupted start) is there, which both would replace.
TEST(SecretKey, FirstStartsRacingForTheFileAgreeOnOneKey) {
    constexpr int ROUNDS = 300;
    constexpr int STARTS = 6;
    for (int round = 0; round < 2 * ROUNDS; ++round) {
        testing::TempDir dir("pennrix-key");
        if (round % 2 == 1)
            testing::write_file(dir.path() / "secret_key", "");
        std::vector<std::string> keys(STARTS);
        std::barrier start_line(STARTS);
        std::vector<std::thread> starts;
        for (int i = 0; i < STARTS; ++i) {
            starts.emplace_back([&, i] {
                start_line.arrive_and_wait();
                keys[i] = load_or_create_secret_key(dir.path());
            });
        }
        for (auto& start : starts)
            start.join();
        const std::set<std::string> distinct(keys.begin(), keys.end());
        ASSERT_EQ(distinct.size(), 1u) << "round " << round;
        EXPECT_EQ(keys[0].size(), 67u);
        EXPECT_EQ(testing::read_file(dir.path() / "secret_key"), keys[0]);
        struct stat info {};
        ASSERT_EQ(::stat((dir.path() / "secret_key").c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        // Nothing but the key file is left in the folder.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
    }
}

}  // namespace
}  // namespace pennrix::config
