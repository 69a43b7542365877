/*
 * Draws the students of one class pair from the caller's generator, which moves on with every
 * draw. Size, names and levels come strictly one after the other, so changing one step changes
 * everything drawn later from the same stream.
 */
#include "demo/roster.h"

#include <algorithm>
#include <set>
#include <utility>

#include "demo/demo_content.h"

namespace pennrix::demo {

namespace {

constexpr std::int64_t SMALLEST_ROSTER = 16;
constexpr std::int64_t LARGEST_ROSTER = 22;
constexpr double LEVEL_MEAN = 2.8;
constexpr double LEVEL_DEVIATION = 0.9;

template <std::size_t N>
std::string_view pick(DemoRandom& random, const std::array<std::string_view, N>& list) {
    return list[static_cast<std::size_t>(random.between(0, N - 1))];
}

}  // namespace

double limited(double value, double low, double high) {
    return std::min(std::max(value, low), high);
}

std::vector<RosterEntry> draw_roster(DemoRandom& random) {
    const auto size = static_cast<std::size_t>(random.between(SMALLEST_ROSTER, LARGEST_ROSTER));
    // A set keeps the pairs distinct and already in the order of given name, then family name.
    std::set<std::pair<std::string, std::string>> pairs;
    // A repeated pair leaves the set unchanged, and the loop simply draws again.
    while (pairs.size() < size) {
        // Two separate statements fix the draw order; as arguments of one call, the compiler could
        // choose which name is drawn first.
        std::string first(pick(random, GIVEN_NAMES));
        std::string last(pick(random, FAMILY_NAMES));
        pairs.emplace(std::move(first), std::move(last));
    }
    std::vector<RosterEntry> roster;
    roster.reserve(size);
    for (const auto& [first, last] : pairs) {
        const double level = random.normal(LEVEL_MEAN, LEVEL_DEVIATION);
        roster.push_back({first, last, limited(level, 1.0, 5.0)});
    }
    return roster;
}

}  // namespace pennrix::demo
