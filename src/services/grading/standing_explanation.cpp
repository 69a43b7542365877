#include "services/grading/standing_explanation.h"

#include <algorithm>
#include <unordered_map>

#include "core/number_format.h"
#include "records/assessment_repository.h"
#include "records/grade_category_repository.h"
#include "records/grade_computation.h"
#include "records/grade_repository.h"
#include "services/grading/standing_over.h"
#include "services/grading/weighted_results.h"

namespace pennrix::services {

using core::Decimal;

namespace {

constexpr int MAX_WRITTEN_PLACES = 4;

std::string number(const Decimal& value) {
    return core::format_decimal_de_shortest(value);
}

std::string why_not_counting(const std::optional<records::Grade>& grade,
                             records::EntryType entry_type) {
    if (!grade)
        return "nicht eingetragen";
    if (grade->is_excused)
        return "entschuldigt";
    if (entry_type == records::EntryType::PARTICIPATION)
        return "kein Symbol eingetragen";
    if (entry_type == records::EntryType::POINTS && grade->points)
        return "Punkte ohne Höchstpunktzahl";
    return "nichts eingetragen";
}

// An unrounded average as exact text: short quotients as they are, longer ones as the quotient
// of their sums, so the written-out mean gives exactly the standing.
std::string exact_average(const ExplainedCategory& category, const Decimal& average) {
    std::string text = number(average);
    const auto comma = text.find(',');
    if (comma == std::string::npos || text.size() - comma - 1 <= MAX_WRITTEN_PLACES)
        return text;
    return "(" + number(category.value_sum) + " ÷ " + number(category.weight_sum) + ")";
}

// "= 2,50" when the quotient is exactly the rounded value, "≈ 2,17" when rounding changed it.
std::string result_of(const Decimal& quotient, const Decimal& rounded) {
    return (quotient == rounded ? " = " : " ≈ ") + core::format_decimal_de(rounded, 2);
}

std::string category_arithmetic(const ExplainedCategory& category) {
    std::string terms;
    for (const ExplainedResult& result : category.results) {
        if (!result.value)
            continue;
        if (!terms.empty())
            terms += " + ";
        terms += number(*result.value) + " × " + number(result.assessment.weight);
    }
    const Decimal quotient = category.value_sum / category.weight_sum;
    return "(" + terms + ") ÷ " + number(category.weight_sum) +
           result_of(quotient, *quantize_grade(quotient));
}

}  // namespace

std::string_view grade_word(const Decimal& grade) {
    static constexpr std::string_view WORDS[] = {"Sehr gut", "Gut", "Befriedigend", "Genügend",
                                                 "Nicht genügend"};
    for (int whole = 1; whole <= 5; ++whole) {
        if (grade == Decimal(whole))
            return WORDS[whole - 1];
    }
    return {};
}

StandingExplanation explain_standing(db::Connection& db, const records::Student& student,
                                     const records::ClassGroup& class_group,
                                     std::optional<records::Term> term, CountedCategories counted) {
    StandingExplanation explanation;
    std::vector<records::GradeCategory> active;
    for (auto& category :
         records::GradeCategoryRepository(db).list_by_class_group(class_group.id)) {
        if (category.is_active || counted == CountedCategories::ALL)
            active.push_back(std::move(category));
    }
    std::unordered_map<std::int64_t, std::size_t> index_of;
    for (const auto& category : active) {
        index_of.emplace(category.id, explanation.categories.size());
        explanation.categories.push_back({category, {}, {}, {}, {}, {}});
    }

    std::unordered_map<std::int64_t, records::Grade> grades;
    for (auto& grade : records::GradeRepository(db).list_by_student(student.id))
        grades.emplace(grade.assessment_id, std::move(grade));

    auto assessments = records::AssessmentRepository(db).list_by_class_group(class_group.id);
    std::stable_sort(assessments.begin(), assessments.end(), [](const auto& a, const auto& b) {
        return std::tie(a.date, a.title) < std::tie(b.date, b.title);
    });
    for (const auto& assessment : assessments) {
        auto category = index_of.find(assessment.category_id);
        if (category == index_of.end() || (term && assessment.term != *term))
            continue;
        ExplainedCategory& explained = explanation.categories[category->second];
        ExplainedResult result{assessment, std::nullopt, std::nullopt, {}};
        const records::EntryType type = records::entry_type(assessment, explained.category);
        if (auto grade = grades.find(assessment.id); grade != grades.end()) {
            result.grade = grade->second;
            result.value = records::effective_value(grade->second, assessment, type);
        }
        if (result.value) {
            detail::WeightedSum sum{explained.value_sum, explained.weight_sum};
            sum.add(*result.value, assessment.weight);
            explained.value_sum = sum.total();
            explained.weight_sum = sum.weight();
        } else {
            result.reason = why_not_counting(result.grade, type);
        }
        explained.results.push_back(std::move(result));
    }

    auto unrounded = [&](std::size_t i) {
        const ExplainedCategory& category = explanation.categories[i];
        return detail::WeightedSum{category.value_sum, category.weight_sum}.average();
    };
    const Standing standing = detail::standing_over(active, unrounded);
    explanation.standing = standing.standing;
    for (std::size_t i = 0; i < active.size(); ++i) {
        ExplainedCategory& category = explanation.categories[i];
        category.average = standing.breakdown[i].average;
        if (category.average)
            category.arithmetic = category_arithmetic(category);
    }
    if (!standing.standing)
        return explanation;

    std::string terms;
    Decimal total;
    Decimal weight_total;
    for (std::size_t i = 0; i < active.size(); ++i) {
        const std::optional<Decimal> average = unrounded(i);
        if (!average)
            continue;
        if (!terms.empty())
            terms += " + ";
        terms +=
            exact_average(explanation.categories[i], *average) + " × " + number(active[i].weight);
        total += *average * active[i].weight;
        weight_total += active[i].weight;
    }
    explanation.arithmetic = "(" + terms + ") ÷ " + number(weight_total) +
                             result_of(total / weight_total, *standing.standing);
    return explanation;
}

}  // namespace pennrix::services
