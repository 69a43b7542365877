#include "services/grading/early_warning.h"

#include <algorithm>

#include "records/grade_category_repository.h"
#include "records/observation_repository.h"
#include "services/grading/conference.h"
#include "services/grading/standing.h"

namespace pennrix::services {

namespace {

std::string observation_prefix(const records::ClassGroup& group) {
    return "Frühwarnung in " + group.subject + " ausgestellt am ";
}

std::string observation_suffix(const records::ClassGroup& group) {
    return " (" + std::string(records::term_label(group.active_term)) + ")";
}

}  // namespace

std::vector<WarningCandidate> early_warning_candidates(db::Connection& db,
                                                       std::span<const records::Student> students,
                                                       std::span<const records::ClassGroup> groups,
                                                       bool include_borderline) {
    std::vector<std::vector<WarningCandidate>> by_student(students.size());
    for (const records::ClassGroup& group : groups) {
        std::vector<records::GradeCategory> active;
        for (auto& category : records::GradeCategoryRepository(db).list_by_class_group(group.id)) {
            if (category.is_active)
                active.push_back(std::move(category));
        }
        const auto standings = build_term_standings(db, students, group, active, group.active_term);
        for (std::size_t i = 0; i < students.size(); ++i) {
            const auto& standing = standings.at(students[i].id).standing;
            const std::string_view band = conference_band(standing);
            if (band == BAND_NEGATIVE || (include_borderline && band == BAND_BORDERLINE))
                by_student[i].push_back({students[i], group, *standing, std::string(band)});
        }
    }
    std::vector<WarningCandidate> candidates;
    for (auto& letters : by_student)
        std::move(letters.begin(), letters.end(), std::back_inserter(candidates));
    return candidates;
}

std::string early_warning_observation(const records::ClassGroup& group,
                                      const core::Date& issued_on) {
    return observation_prefix(group) + issued_on.german() + observation_suffix(group);
}

IssuedWarnings early_warnings_this_term(db::Connection& db,
                                        std::span<const records::ClassGroup> groups) {
    IssuedWarnings issued;
    records::ObservationRepository observations(db);
    for (const records::ClassGroup& group : groups) {
        const std::string prefix = observation_prefix(group);
        const std::string suffix = observation_suffix(group);
        for (const auto& observation : observations.list_by_class_group(group.id)) {
            if (observation.text.starts_with(prefix) && observation.text.ends_with(suffix))
                issued[{observation.student_id, group.id}].push_back(observation.date);
        }
    }
    for (auto& [key, dates] : issued)
        std::sort(dates.begin(), dates.end());
    return issued;
}

}  // namespace pennrix::services
