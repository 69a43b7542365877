// The students of one demo class pair: names and a hidden performance level.
#pragma once

#include <string>
#include <vector>

#include "demo/random.h"

namespace pennrix::demo {

struct RosterEntry {
    std::string first_name;
    std::string last_name;
    double level = 0;  // 1.0 (best) to 5.0
};

// Draws the size (16 to 22), then name pairs until that many distinct ones exist, then, sorted by
// given name and family name, one level per student (normal, mean 2.8, deviation 0.9, limited to
// 1.0 to 5.0).
std::vector<RosterEntry> draw_roster(DemoRandom& random);

// The value limited to [low, high].
double limited(double value, double low, double high);

}  // namespace pennrix::demo
