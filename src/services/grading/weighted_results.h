// Internal to the standings: the counting results of a query, with their effective values.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "core/decimal.h"
#include "records/grade_computation.h"
#include "records/standing_grades.h"

namespace pennrix::services::detail {

// A decimal with its coefficient taken once, for a factor used for many results (an
// assessment's weight).
struct Factor {
    explicit Factor(const core::Decimal& value)
        : decimal(value), units(value.small_coefficient()) {}
    core::Decimal decimal;
    std::optional<std::int64_t> units;  // Decimal::small_coefficient
};

// An exact sum of decimals. While it fits, it is kept as a whole number of units of its smallest
// place, which spares the big-integer arithmetic for the thousands of small values of a standing;
// beyond that it is a decimal. Either way it is the sum a decimal addition gives, with the same
// places.
class ExactSum {
  public:
    ExactSum() = default;
    explicit ExactSum(const core::Decimal& start) { add(start); }

    void add(const core::Decimal& term);
    void add(const ExactSum& other);
    void add(const Factor& term);
    // a × b added, without making the product a decimal when it fits.
    void add_product(const core::Decimal& a, const Factor& b);

    core::Decimal value() const;
    bool is_zero() const { return m_small ? m_units == 0 : m_decimal->is_zero(); }

  private:
    // False, with nothing changed, when the sum or the term leaves the whole-number form.
    bool add_units(std::int64_t units, int exponent);
    void add_decimal(const core::Decimal& term);

    bool m_small = true;
    std::int64_t m_units = 0;  // the sum is m_units × 10^m_exponent while m_small
    int m_exponent = 0;
    // The sum once it is not small. Apart and shared, never changed: a standing holds many
    // thousand sums, nearly all small, and a decimal in each made them three times the size.
    std::shared_ptr<const core::Decimal> m_decimal;
};

inline bool ExactSum::add_units(std::int64_t units, int exponent) {
    // Places 0 to 18, as Decimal::scaled takes them.
    constexpr int MOST_PLACES = 18;
    if (!m_small || exponent > 0 || exponent < -MOST_PLACES)
        return false;
    std::int64_t held = m_units;
    // The one with more places sets them; the other is scaled up to them.
    auto scale_up = [](std::int64_t& number, int by) {
        for (; by > 0; --by) {
            if (__builtin_mul_overflow(number, 10, &number))
                return false;
        }
        return true;
    };
    if (exponent < m_exponent ? !scale_up(held, m_exponent - exponent)
                              : !scale_up(units, exponent - m_exponent))
        return false;
    if (__builtin_add_overflow(held, units, &held))
        return false;
    m_units = held;
    m_exponent = std::min(m_exponent, exponent);
    return true;
}

inline void ExactSum::add_decimal(const core::Decimal& term) {
    m_decimal = std::make_shared<const core::Decimal>(value() + term);
    m_small = false;
}

inline void ExactSum::add(const core::Decimal& term) {
    const auto units = term.small_coefficient();
    if (!units || !add_units(*units, term.exponent()))
        add_decimal(term);
}

inline void ExactSum::add(const ExactSum& other) {
    if (!other.m_small || !add_units(other.m_units, other.m_exponent))
        add_decimal(other.value());
}

inline void ExactSum::add(const Factor& term) {
    if (!term.units || !add_units(*term.units, term.decimal.exponent()))
        add_decimal(term.decimal);
}

inline void ExactSum::add_product(const core::Decimal& a, const Factor& b) {
    const auto a_units = a.small_coefficient();
    std::int64_t product = 0;
    if (a_units && b.units && !__builtin_mul_overflow(*a_units, *b.units, &product) &&
        add_units(product, a.exponent() + b.decimal.exponent()))
        return;
    add_decimal(a * b.decimal);
}

inline core::Decimal ExactSum::value() const {
    return m_small ? core::Decimal::scaled(m_units, -m_exponent) : *m_decimal;
}

// Value × weight and weight, summed over the counting results of one bucket.
class WeightedSum {
  public:
    WeightedSum() = default;
    WeightedSum(const core::Decimal& total, const core::Decimal& weight)
        : m_total(total), m_weight(weight) {}

    void add(const core::Decimal& value, const Factor& value_weight) {
        m_total.add_product(value, value_weight);
        m_weight.add(value_weight);
    }
    void add(const core::Decimal& value, const core::Decimal& value_weight) {
        add(value, Factor(value_weight));
    }
    // The sums of both sets of results.
    friend WeightedSum operator+(const WeightedSum& a, const WeightedSum& b) {
        WeightedSum sum = a;
        sum.m_total.add(b.m_total);
        sum.m_weight.add(b.m_weight);
        return sum;
    }
    core::Decimal total() const { return m_total.value(); }
    core::Decimal weight() const { return m_weight.value(); }
    // Unrounded; nothing when no weight was added.
    std::optional<core::Decimal> average() const {
        if (m_weight.is_zero())
            return std::nullopt;
        return m_total.value() / m_weight.value();
    }

  private:
    ExactSum m_total;
    ExactSum m_weight;
};

// Reads the results that `filter` selects and calls visit(grade, assessment, value) for every
// one whose effective value has a value; each assessment's point thresholds are computed once.
template <class Visit>
void for_each_counting_result(db::Connection& db, const records::StandingGradeFilter& filter,
                              Visit visit) {
    std::optional<std::array<records::GradeThreshold, 4>> thresholds;
    std::size_t thresholds_of = 0;
    records::visit_standing_grades(
        db, filter,
        [&](const records::Grade& grade, const records::StandingAssessment& read,
            std::size_t assessment_index) {
            if (read.entry_type == records::EntryType::POINTS &&
                (!thresholds || thresholds_of != assessment_index)) {
                thresholds = records::threshold_map(read.assessment);
                thresholds_of = assessment_index;
            }
            std::optional<core::Decimal> value =
                read.entry_type == records::EntryType::POINTS
                    ? records::effective_value(grade, read.assessment, read.entry_type, *thresholds)
                    : records::effective_value(grade, read.assessment, read.entry_type);
            if (value)
                visit(grade, read.assessment, *value);
        });
}

}  // namespace pennrix::services::detail
