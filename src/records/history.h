// Records of the grade book's history: per-grade audit entries and the general change log.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/date_time.h"
#include "core/decimal.h"
#include "records/record_info.h"

namespace pennrix::records {

// The complete stored state of one grade before and after a change, copied as stored.
struct GradeAuditLog {
    std::int64_t id = 0;
    std::int64_t grade_id = 0;
    core::Timestamp changed_at;
    std::optional<core::Decimal> old_value;
    std::optional<core::Decimal> new_value;
    std::optional<core::Decimal> old_points;
    std::optional<core::Decimal> new_points;
    std::string old_participation_symbol;
    std::string new_participation_symbol;
    bool old_is_excused = false;
    bool new_is_excused = false;
    std::string old_comment;
    std::string new_comment;

    static const RecordInfo& info();
    bool operator==(const GradeAuditLog&) const = default;
};

// One changed field (or one deletion) of any other record, its values as display text. It names
// the record only by kind and id, so it outlives the record.
struct ChangeLog {
    std::int64_t id = 0;
    core::Timestamp changed_at;
    std::string object_type;  // "student", "assessment", ...
    std::int64_t object_id = 0;
    std::string object_label;  // the record's text form then; cut to 200 characters on insert
    std::string context;       // "2025/26 · 1A · Mathematik"; cut to 200 characters on insert
    std::string field_label;
    std::string old_value;
    std::string new_value;

    static const RecordInfo& info();
    bool operator==(const ChangeLog&) const = default;
};

// An audit entry with what the history shows of its result: the student, the assessment and the
// assessment's subject and school year (the class name as copied into the subject).
struct GradeAuditEntry {
    GradeAuditLog log;
    std::string student_last_name;
    std::string student_first_name;
    std::int64_t assessment_id = 0;
    std::string assessment_title;
    std::string subject;
    std::string class_name;
    std::string school_year_name;
    std::int64_t student_id = 0;
    std::int64_t class_group_id = 0;
    std::optional<std::int64_t> school_class_id;
};

// Longest object_label and context of a change log entry, in characters.
inline constexpr std::size_t CHANGE_LOG_LABEL_LENGTH = 200;

// The grade's text form (grading.h), " am ", and the time as "YYYY-MM-DD HH:MM" in UTC.
std::string text_form(const GradeAuditLog& entry, const std::string& grade_text);
// "Muster, Mia: Vorname am 2026-06-01 10:15"
std::string text_form(const ChangeLog& entry);

}  // namespace pennrix::records
