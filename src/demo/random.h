// The demo data's own pseudo-random generator: the same numbers for the same seed on every
// platform, compiler and standard library.
#pragma once

#include <cstdint>

namespace pennrix::demo {

// xoshiro256** seeded through SplitMix64. The derived draws use only integer arithmetic and the
// correctly rounded floating-point operations (+, -, *, /, sqrt), never the standard library's
// distributions or its logarithm, whose results differ between implementations. The library is
// built without floating-point contraction so that no compiler fuses a multiply and an add.
class DemoRandom {
  public:
    explicit DemoRandom(std::uint64_t seed);

    std::uint64_t next();
    // Uniform in [0, 1), in steps of 2^-53.
    double uniform();
    // Uniform whole number from `low` to `high` inclusive, without modulo bias. `low` <= `high`.
    std::int64_t between(std::int64_t low, std::int64_t high);
    // Normal draw (Marsaglia's polar method; the second value of each pair is not kept, so every
    // call starts afresh from the stream).
    double normal(double mean, double deviation);

  private:
    std::uint64_t m_state[4];
};

// The natural logarithm of a positive finite value from basic operations only, to about one unit
// in the last place; identical on every IEEE 754 platform.
double portable_log(double value);

// Rounds to the nearest whole number, halves to the even one, independent of the rounding mode.
double round_half_even(double value);

}  // namespace pennrix::demo
