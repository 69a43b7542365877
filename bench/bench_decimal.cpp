// Decimal speed on the work of a standings page: quotients of weighted sums, rounded for display.
// Baseline: the bare big-integer division that every Decimal quotient is built on.
#include <boost/multiprecision/cpp_int.hpp>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "core/decimal.h"

namespace {

using pennrix::core::Decimal;
using Clock = std::chrono::steady_clock;

// Shared divisor for every figure: each measured loop runs this many times, and its total time is
// divided by it.
constexpr int ROUNDS = 200'000;

template <typename Work>
double nanoseconds_per_round(Work&& work) {
    // Passes the loop index to the work, so each round can use other operands. There is no warm-up
    // round, and the cost of the loop and the call stays in the figure.
    const auto start = Clock::now();
    for (int i = 0; i < ROUNDS; ++i)
        work(i);
    const std::chrono::duration<double, std::nano> elapsed = Clock::now() - start;
    return elapsed.count() / ROUNDS;
}

}  // namespace

int main() {
    // Volatile writes keep the compiler from dropping work whose result nobody reads; unsigned
    // addition may wrap without harm.
    volatile unsigned sink = 0;
    const boost::multiprecision::cpp_int big_dividend("113000000000000000000000000000");
    const boost::multiprecision::cpp_int big_divisor(69);
    const double baseline = nanoseconds_per_round([&](int i) {
        boost::multiprecision::cpp_int quotient;
        boost::multiprecision::cpp_int remainder;
        divide_qr(big_dividend + i, big_divisor, quotient, remainder);
        sink = sink + static_cast<unsigned>(quotient & 1);
    });

    // Grades 1.0 to 5.0 and weights 0.50 to 3.00, as a subject's results hold them.
    std::vector<Decimal> grades;
    std::vector<Decimal> weights;
    for (int i = 0; i < 64; ++i) {
        // The remainders bound the range: 10 to 50 tenths for grades and 50 to 300 hundredths for
        // weights. For i = 20 the weight is 50 + 260 % 251 = 59, so 0.59. No weight is zero, so
        // the divisions below are defined.
        grades.push_back(Decimal(10 + (i * 7) % 41) * Decimal::parse("0.1").value());
        weights.push_back(Decimal(50 + (i * 13) % 251) * Decimal::parse("0.01").value());
    }
    const double quotient = nanoseconds_per_round([&](int i) {
        const Decimal q = grades[i % 64] / weights[(i + 5) % 64];
        sink = sink + static_cast<unsigned>(q.digit_count());
    });
    // One category average of eight results, then rounded for display.
    const double average = nanoseconds_per_round([&](int i) {
        Decimal total;
        Decimal weight_total;
        for (int k = 0; k < 8; ++k) {
            // Both sums must use the same weight index, otherwise the quotient is no weighted
            // mean. Eight weights of at least 0.50 keep the divisor at 4.00 or more.
            total += grades[(i + k) % 64] * weights[(i + 3 * k) % 64];
            weight_total += weights[(i + 3 * k) % 64];
        }
        // Rounds once, after the division, so the sums enter the quotient without display
        // rounding.
        const Decimal shown = (total / weight_total).quantize(2);
        sink = sink + static_cast<unsigned>(shown.exponent());
    });
    const double round_trip = nanoseconds_per_round([&](int i) {
        const Decimal value = *Decimal::parse(grades[i % 64].str());
        sink = sink + static_cast<unsigned>(value.places());
    });

    std::printf("baseline: big-integer division        %8.1f ns\n", baseline);
    std::printf("Decimal quotient                      %8.1f ns  (%.1f x baseline)\n", quotient,
                quotient / baseline);
    std::printf("category average of 8, rounded        %8.1f ns  (%.1f x baseline)\n", average,
                average / baseline);
    std::printf("str() and parse()                     %8.1f ns  (%.1f x baseline)\n", round_trip,
                round_trip / baseline);
    return 0;
}
