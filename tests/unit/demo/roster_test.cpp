// Rosters: distinct names in order, levels on the scale, and the first roster of the seed pinned.
#include "demo/roster.h"

#include <gtest/gtest.h>

#include <set>

#include "demo/demo_content.h"

namespace pennrix::demo {
namespace {

// Computed by an independent implementation of the generator and the draw order (size, name
// pairs, then levels by sorted name): a build or platform that draws differently fails here.
TEST(DemoRoster, TheFirstRosterOfTheSeedIsPinned) {
    DemoRandom random(DEMO_SEED);
    const auto roster = draw_roster(random);
    ASSERT_EQ(roster.size(), 20u);
    const struct {
        const char* first;
        const char* last;
        double level;
    } expected[] = {{"Alexander", "Reiter", 4.726648},
                    {"Alexander", "Weber", 3.452012},
                    {"David", "Baumgartner", 1.770251},
                    {"David", "Fischer", 3.118054}};
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(roster[i].first_name, expected[i].first);
        EXPECT_EQ(roster[i].last_name, expected[i].last);
        EXPECT_NEAR(roster[i].level, expected[i].level, 5e-7);
    }
}

TEST(DemoRoster, RostersHoldDistinctSortedNamesWithLevelsOnTheScale) {
    DemoRandom random(3);
    for (int run = 0; run < 50; ++run) {
        const auto roster = draw_roster(random);
        ASSERT_GE(roster.size(), 16u);
        ASSERT_LE(roster.size(), 22u);
        std::set<std::pair<std::string, std::string>> names;
        for (std::size_t i = 0; i < roster.size(); ++i) {
            names.emplace(roster[i].first_name, roster[i].last_name);
            EXPECT_GE(roster[i].level, 1.0);
            EXPECT_LE(roster[i].level, 5.0);
            if (i > 0) {
                EXPECT_LT(std::tie(roster[i - 1].first_name, roster[i - 1].last_name),
                          std::tie(roster[i].first_name, roster[i].last_name));
            }
        }
        EXPECT_EQ(names.size(), roster.size());
    }
}

}  // namespace
}  // namespace pennrix::demo
