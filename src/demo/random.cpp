#include "demo/random.h"

#include <cmath>
#include <stdexcept>

namespace pennrix::demo {

namespace {

std::uint64_t splitmix64(std::uint64_t& state) {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

std::uint64_t rotate_left(std::uint64_t value, int bits) {
    return (value << bits) | (value >> (64 - bits));
}

constexpr double LN2 = 0.6931471805599453;        // nearest double to ln 2
constexpr double SQRT_HALF = 0.7071067811865476;  // nearest double to sqrt(1/2)
constexpr double TWO_POW_MINUS_53 = 1.0 / 9007199254740992.0;

}  // namespace

DemoRandom::DemoRandom(std::uint64_t seed) {
    for (auto& word : m_state)
        word = splitmix64(seed);
}

std::uint64_t DemoRandom::next() {
    const std::uint64_t result = rotate_left(m_state[1] * 5, 7) * 9;
    const std::uint64_t shifted = m_state[1] << 17;
    m_state[2] ^= m_state[0];
    m_state[3] ^= m_state[1];
    m_state[1] ^= m_state[2];
    m_state[0] ^= m_state[3];
    m_state[2] ^= shifted;
    m_state[3] = rotate_left(m_state[3], 45);
    return result;
}

double DemoRandom::uniform() {
    return static_cast<double>(next() >> 11) * TWO_POW_MINUS_53;
}

std::int64_t DemoRandom::between(std::int64_t low, std::int64_t high) {
    if (low > high)
        throw std::invalid_argument("DemoRandom::between: low above high");
    const std::uint64_t range = static_cast<std::uint64_t>(high) - static_cast<std::uint64_t>(low);
    if (range == UINT64_MAX)
        return static_cast<std::int64_t>(next());
    const std::uint64_t count = range + 1;
    // Draws from the largest multiple of `count` below 2^64, so every value is equally likely.
    const std::uint64_t limit = UINT64_MAX - (UINT64_MAX % count + 1) % count;
    std::uint64_t draw = next();
    while (draw > limit)
        draw = next();
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(low) + draw % count);
}

double DemoRandom::normal(double mean, double deviation) {
    double u = 0;
    double s = 0;
    do {
        u = 2.0 * uniform() - 1.0;
        const double v = 2.0 * uniform() - 1.0;
        s = u * u + v * v;
    } while (s >= 1.0 || s == 0.0);
    return mean + deviation * (u * std::sqrt(-2.0 * portable_log(s) / s));
}

double portable_log(double value) {
    if (!(value > 0.0) || !std::isfinite(value))
        throw std::domain_error("portable_log needs a positive finite value");
    // value = mantissa * 2^exponent with the mantissa moved into [sqrt(1/2), sqrt(2)), so that
    // z = (m - 1) / (m + 1) stays within ±0.172 and the atanh series converges fast.
    int exponent = 0;
    double mantissa = std::frexp(value, &exponent);  // exact: [0.5, 1)
    if (mantissa < SQRT_HALF) {
        mantissa *= 2.0;  // exact
        exponent -= 1;
    }
    const double z = (mantissa - 1.0) / (mantissa + 1.0);
    const double z2 = z * z;
    // ln m = 2 (z + z^3/3 + z^5/5 + ...); z^2 < 0.0295, so 13 terms reach far below one ulp.
    double series = 0.0;
    for (int k = 25; k >= 1; k -= 2)
        series = 1.0 / k + z2 * series;
    return static_cast<double>(exponent) * LN2 + 2.0 * z * series;
}

double round_half_even(double value) {
    const double lower = std::floor(value);
    const double fraction = value - lower;  // exact for the magnitudes used here
    if (fraction > 0.5)
        return lower + 1.0;
    if (fraction < 0.5)
        return lower;
    return std::fmod(lower, 2.0) == 0.0 ? lower : lower + 1.0;
}

}  // namespace pennrix::demo
