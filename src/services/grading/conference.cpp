#include "services/grading/conference.h"

#include <algorithm>
#include <map>
#include <string>

#include "core/text.h"
#include "records/grade_category_repository.h"

namespace pennrix::services {

using core::Decimal;

namespace {

// Returns a pointer to a member, so the choice is made once and the matrix loop reads the standing
// with `.*`.
Standing StudentStandingRow::*selected_standing(std::string_view term) {
    for (const ConferenceTerm& choice : CONFERENCE_TERMS) {
        if (choice.key == term)
            return choice.standing;
    }
    return &StudentStandingRow::overall;
}

std::vector<records::GradeCategory> active_categories(db::Connection& db,
                                                      const records::ClassGroup& group) {
    std::vector<records::GradeCategory> active;
    for (records::GradeCategory& category :
         records::GradeCategoryRepository(db).list_by_class_group(group.id)) {
        if (category.is_active)
            active.push_back(std::move(category));
    }
    return active;
}

std::optional<Decimal> mean(const std::vector<Decimal>& values) {
    // Keeps the division below from dividing by zero.
    if (values.empty())
        return std::nullopt;
    Decimal sum;
    for (const Decimal& value : values)
        sum += value;
    // Rounded once, after the division: 2.00, 3.00 and 3.00 give 8.00 / 3, so 2.67.
    return quantize_grade(sum / Decimal(static_cast<std::int64_t>(values.size())));
}

// The five risk keys of one row, compared in order.
struct RiskKey {
    int negativ_count;
    int grenzfall_count;
    Decimal worst;
    std::string last_name;
    std::string first_name;
};

// True when a belongs before b. One negative standing outweighs several borderline ones: counts of
// 1 and 0 come before 0 and 3. Equal keys give false, as the sort requires of its comparison.
bool riskier(const RiskKey& a, const RiskKey& b) {
    if (a.negativ_count != b.negativ_count)
        return a.negativ_count > b.negativ_count;
    if (a.grenzfall_count != b.grenzfall_count)
        return a.grenzfall_count > b.grenzfall_count;
    if (a.worst != b.worst)
        return a.worst > b.worst;
    if (a.last_name != b.last_name)
        return a.last_name < b.last_name;
    return a.first_name < b.first_name;
}

}  // namespace

std::string_view band_label(std::string_view band) {
    if (band == BAND_NEGATIVE)
        return "negativ";
    if (band == BAND_BORDERLINE)
        return "Grenzfall";
    return "";
}

std::string_view conference_band(const std::optional<Decimal>& standing) {
    if (!standing)
        return BAND_NONE;
    // Tested from the highest limit down, so the borderline test needs no upper bound: 4.50 is
    // negative, 4.49 borderline, 3.49 and 2.50 neutral, 2.49 good.
    if (*standing >= CONFERENCE_NEGATIVE_THRESHOLD)
        return BAND_NEGATIVE;
    if (*standing >= CONFERENCE_BORDERLINE_THRESHOLD)
        return BAND_BORDERLINE;
    if (*standing < CONFERENCE_GOOD_THRESHOLD)
        return BAND_GOOD;
    return BAND_NEUTRAL;
}

ConferenceMatrix build_conference_matrix(db::Connection& db,
                                         std::span<const records::Student> students,
                                         std::span<const records::ClassGroup> class_groups,
                                         std::string_view term) {
    Standing StudentStandingRow::*shown = selected_standing(term);
    std::vector<std::map<std::int64_t, StudentStandingRow>> subject_rows;
    for (const records::ClassGroup& group : class_groups) {
        subject_rows.push_back(build_student_standing_rows(
            db, students, group, active_categories(db, group), std::nullopt));
    }

    std::vector<std::vector<Decimal>> columns(class_groups.size());
    std::vector<ConferenceRow> rows;
    for (const records::Student& student : students) {
        ConferenceRow row{student, {}, 0, 0, std::nullopt, std::nullopt};
        std::vector<Decimal> present;
        for (std::size_t s = 0; s < class_groups.size(); ++s) {
            std::optional<Decimal> standing = (subject_rows[s].at(student.id).*shown).standing;
            std::string_view band = conference_band(standing);
            row.negativ_count += band == BAND_NEGATIVE ? 1 : 0;
            row.grenzfall_count += band == BAND_BORDERLINE ? 1 : 0;
            if (standing) {
                present.push_back(*standing);
                columns[s].push_back(*standing);
                if (!row.worst || *standing > *row.worst)
                    row.worst = standing;
            }
            row.cells.push_back({class_groups[s], standing, band});
        }
        row.average = mean(present);
        rows.push_back(std::move(row));
    }

    std::vector<RiskKey> keys;
    for (const ConferenceRow& row : rows) {
        keys.push_back({row.negativ_count, row.grenzfall_count, row.worst.value_or(Decimal(0)),
                        core::unicode_lower(row.student.last_name),
                        core::unicode_lower(row.student.first_name)});
    }
    std::vector<std::size_t> order(rows.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return riskier(keys[a], keys[b]); });

    ConferenceMatrix matrix;
    for (std::size_t i : order)
        matrix.rows.push_back(std::move(rows[i]));
    for (std::size_t s = 0; s < class_groups.size(); ++s)
        matrix.column_averages.push_back({class_groups[s], mean(columns[s])});
    return matrix;
}

}  // namespace pennrix::services
