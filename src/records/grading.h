// Records of how a subject is graded and what each student achieved.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/date_time.h"
#include "core/decimal.h"
#include "records/choices.h"
#include "records/record_info.h"
#include "records/school_structure.h"

namespace pennrix::records {

// Places of the decimal fields; values read from the database carry exactly these.
inline constexpr int PERCENT_PLACES = 2;
inline constexpr int WEIGHT_PLACES = 2;
inline constexpr int POINTS_PLACES = 2;
inline constexpr int POINT_STEP_PLACES = 2;
inline constexpr int GRADE_VALUE_PLACES = 1;

// `whole` written with `places` zero places ("1.00") for the defaults below, without the
// big-integer work of quantize in every record made.
inline core::Decimal whole_with_places(std::int64_t whole, int places) {
    std::int64_t coefficient = whole;
    for (int i = 0; i < places; ++i)
        coefficient *= 10;
    return core::Decimal::scaled(coefficient, places);
}

struct GradeScaleTemplate {
    std::int64_t id = 0;
    std::string name;
    core::Decimal threshold_1_percent = whole_with_places(90, PERCENT_PLACES);
    core::Decimal threshold_2_percent = whole_with_places(80, PERCENT_PLACES);
    core::Decimal threshold_3_percent = whole_with_places(65, PERCENT_PLACES);
    core::Decimal threshold_4_percent = whole_with_places(50, PERCENT_PLACES);
    core::Decimal point_step = whole_with_places(1, POINT_STEP_PLACES);
    std::optional<core::Decimal> default_max_points;
    bool is_default = false;
    core::Timestamp created_at;
    core::Timestamp updated_at;

    static const RecordInfo& info();
    bool operator==(const GradeScaleTemplate&) const = default;
};

struct GradeCategory {
    std::int64_t id = 0;
    std::int64_t class_group_id = 0;
    std::string name;
    core::Decimal weight = whole_with_places(1, WEIGHT_PLACES);
    EntryType entry_type = EntryType::NOTE;  // chosen at creation; the field has no default
    std::optional<std::int64_t> grade_scale_template_id;
    bool is_active = true;

    static const RecordInfo& info();
    bool operator==(const GradeCategory&) const = default;
};

// One graded piece of work ("Leistung"). Its thresholds are its own copies.
struct Assessment {
    std::int64_t id = 0;
    std::int64_t class_group_id = 0;
    std::string title;
    std::int64_t category_id = 0;
    core::Date date;
    Term term = Term::FIRST;
    core::Decimal weight = whole_with_places(1, WEIGHT_PLACES);
    std::optional<core::Decimal> max_points;
    core::Decimal point_step = whole_with_places(1, POINT_STEP_PLACES);
    core::Decimal threshold_1_percent = whole_with_places(90, PERCENT_PLACES);
    core::Decimal threshold_2_percent = whole_with_places(80, PERCENT_PLACES);
    core::Decimal threshold_3_percent = whole_with_places(65, PERCENT_PLACES);
    core::Decimal threshold_4_percent = whole_with_places(50, PERCENT_PLACES);
    std::string notes;

    static const RecordInfo& info();
    bool operator==(const Assessment&) const = default;
};

// One student's result in one assessment. The stored fields are kept as stored (the participation
// symbol as its text, possibly empty); what counts is `effective_value` (grade_computation.h).
struct Grade {
    std::int64_t id = 0;
    std::int64_t student_id = 0;
    std::int64_t assessment_id = 0;
    std::optional<core::Decimal> value;  // hand-entered grade, one place
    std::optional<core::Decimal> points;
    std::string participation_symbol;
    std::string comment;
    bool is_excused = false;
    core::Timestamp created_at;
    core::Timestamp updated_at;

    static const RecordInfo& info();
    bool operator==(const Grade&) const = default;
};

std::string text_form(const GradeScaleTemplate& scale);  // name
std::string text_form(const GradeCategory& category);    // name
std::string text_form(const Assessment& assessment);     // title
// "Muster, Mia - Schularbeit 1: 2"; "-" in place of the grade when nothing counts. The entry type
// is the assessment's (that of its category).
std::string text_form(const Grade& grade, const Student& student, const Assessment& assessment,
                      EntryType entry_type);

}  // namespace pennrix::records
