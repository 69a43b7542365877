#include "services/grading/standing.h"

#include <array>
#include <unordered_map>

#include "records/grade_category_repository.h"
#include "records/standing_grades.h"
#include "services/grading/weighted_results.h"

namespace pennrix::services {

using core::Decimal;
using records::GradeCategory;
using records::Term;

namespace {

// The standing algorithm over categories in list order; `average_of(i)` gives the unrounded
// average of category i. The standing is computed from the unrounded averages.
template <class AverageOf>
Standing standing_over(std::span<const GradeCategory> categories, AverageOf average_of) {
    Standing result;
    result.breakdown.reserve(categories.size());
    Decimal total;
    Decimal weight_total;
    for (std::size_t i = 0; i < categories.size(); ++i) {
        const GradeCategory& category = categories[i];
        std::optional<Decimal> average = average_of(i);
        if (average) {
            total += *average * category.weight;
            weight_total += category.weight;
        }
        result.breakdown.push_back({category, quantize_grade(average)});
    }
    if (!weight_total.is_zero())
        result.standing = quantize_grade(total / weight_total);
    return result;
}

// Buckets of one student and category: all terms, term 1, term 2.
enum Period { ALL_TERMS = 0, FIRST_TERM = 1, SECOND_TERM = 2 };
using Buckets = std::array<detail::WeightedSum, 3>;

int period_of(std::optional<Term> term) {
    if (!term)
        return ALL_TERMS;
    return *term == Term::FIRST ? FIRST_TERM : SECOND_TERM;
}

}  // namespace

std::optional<Decimal> quantize_grade(const std::optional<Decimal>& value) {
    if (!value)
        return std::nullopt;
    return value->quantize(2, core::Rounding::HalfUp);
}

std::optional<Decimal> student_category_average(SQLite::Database& db,
                                                const records::Student& student,
                                                const GradeCategory& category,
                                                std::optional<Term> term) {
    const std::int64_t student_ids[] = {student.id};
    const std::int64_t category_ids[] = {category.id};
    detail::WeightedSum sum;
    detail::for_each_counting_result(
        db, {category.class_group_id, student_ids, category_ids, term},
        [&](const records::Grade&, const records::Assessment& assessment, const Decimal& value) {
            sum.add(value, assessment.weight);
        });
    return sum.average();
}

Standing student_current_standing(SQLite::Database& db, const records::Student& student,
                                  const records::ClassGroup* class_group,
                                  std::optional<Term> term) {
    if (!class_group)
        return {};
    std::vector<GradeCategory> active;
    for (GradeCategory& category :
         records::GradeCategoryRepository(db).list_by_class_group(class_group->id)) {
        if (category.is_active)
            active.push_back(std::move(category));
    }
    return standing_over(active, [&](std::size_t i) {
        return student_category_average(db, student, active[i], term);
    });
}

std::map<std::int64_t, StudentStandingRow> compute_student_standing_rows(
    SQLite::Database& db, std::span<const records::Student> students,
    const records::ClassGroup& class_group, std::span<const GradeCategory> categories,
    std::optional<Term> term_filter) {
    std::vector<std::int64_t> student_ids;
    std::unordered_map<std::int64_t, std::size_t> student_index;
    for (const records::Student& student : students) {
        if (student_index.emplace(student.id, student_ids.size()).second)
            student_ids.push_back(student.id);
    }
    std::vector<std::int64_t> category_ids;
    std::unordered_map<std::int64_t, std::size_t> category_index;
    for (const GradeCategory& category : categories) {
        if (category_index.emplace(category.id, category_ids.size()).second)
            category_ids.push_back(category.id);
    }

    std::vector<Buckets> buckets(student_ids.size() * category_ids.size());
    if (!buckets.empty()) {
        detail::for_each_counting_result(
            db, {class_group.id, student_ids, category_ids, std::nullopt},
            [&](const records::Grade& grade, const records::Assessment& assessment,
                const Decimal& value) {
                Buckets& bucket = buckets[student_index.at(grade.student_id) * category_ids.size() +
                                          category_index.at(assessment.category_id)];
                bucket[period_of(assessment.term)].add(value, assessment.weight);
            });
    }
    // Every result lies in one of the two terms and sums are exact, so the sums over all terms
    // are those of the two terms together.
    for (Buckets& bucket : buckets)
        bucket[ALL_TERMS] = bucket[FIRST_TERM] + bucket[SECOND_TERM];

    // Each bucket's average once: the standings and the listed averages share them.
    std::vector<std::array<std::optional<Decimal>, 3>> averages(buckets.size());
    for (std::size_t b = 0; b < buckets.size(); ++b) {
        for (int period : {ALL_TERMS, FIRST_TERM, SECOND_TERM})
            averages[b][period] = buckets[b][period].average();
    }

    std::map<std::int64_t, StudentStandingRow> rows;
    for (const records::Student& student : students) {
        const std::size_t base = student_index.at(student.id) * category_ids.size();
        auto average_in = [&](int period) {
            return [&, period](std::size_t i) {
                return averages[base + category_index.at(categories[i].id)][period];
            };
        };
        StudentStandingRow row;
        row.midyear = standing_over(categories, average_in(FIRST_TERM));
        row.secondterm = standing_over(categories, average_in(SECOND_TERM));
        row.overall = standing_over(categories, average_in(ALL_TERMS));
        // The listed averages are the rounded ones of the breakdown of the filtered period.
        const int filtered = period_of(term_filter);
        row.category_averages = filtered == FIRST_TERM    ? row.midyear.breakdown
                                : filtered == SECOND_TERM ? row.secondterm.breakdown
                                                          : row.overall.breakdown;
        rows.emplace(student.id, std::move(row));
    }
    return rows;
}

}  // namespace pennrix::services
