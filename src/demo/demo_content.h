// The fixed content of the demo data set: names, classes, texts and the assessment plan.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "records/choices.h"

namespace pennrix::demo {

inline constexpr std::uint64_t DEMO_SEED = 2026;

inline constexpr std::string_view DEMO_TEACHER_FIRST_NAME = "Katrin";
inline constexpr std::string_view DEMO_TEACHER_LAST_NAME = "Lindner (Demo)";
inline constexpr std::string_view DEMO_SCHOOL_NAME = "Handelsakademie Musterstadt (Demo)";
inline constexpr std::string_view DEMO_TEMPLATE_NAME = "Schularbeit Standard";

// 30 given names, the first 15 female, and 30 family names.
extern const std::array<std::string_view, 30> GIVEN_NAMES;
extern const std::array<std::string_view, 30> FAMILY_NAMES;
extern const std::array<std::string_view, 5> OBSERVATION_TEXTS;

// A roster taught in a class of the previous year and again in its successor class.
struct ClassPair {
    std::string_view previous_name;
    std::string_view current_name;
    std::vector<std::string_view> subjects;
};
const std::vector<ClassPair>& class_pairs();

// One row of the assessment plan of every subject: the category (named as its preset, with the
// preset's entry type), how many assessments, and their maximum points (none outside the points
// categories).
struct PlannedAssessments {
    std::string_view category;
    records::EntryType entry_type = records::EntryType::NOTE;
    int count = 0;
    std::optional<std::int64_t> max_points;
};
const std::vector<PlannedAssessments>& assessment_plan();

}  // namespace pennrix::demo
