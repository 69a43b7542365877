// The kinds of records in the change history, their labels and the fields logged on edit.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

#include "records/grading.h"
#include "records/school_structure.h"

namespace pennrix::services {

// `object_type` keys of change log entries.
inline constexpr std::string_view OBJECT_SCHOOL_YEAR = "school_year";
inline constexpr std::string_view OBJECT_SCHOOL_CLASS = "school_class";
inline constexpr std::string_view OBJECT_SUBJECT = "subject";
inline constexpr std::string_view OBJECT_CATEGORY = "category";
inline constexpr std::string_view OBJECT_ASSESSMENT = "assessment";
inline constexpr std::string_view OBJECT_STUDENT = "student";
inline constexpr std::string_view OBJECT_OBSERVATION = "observation";
inline constexpr std::string_view OBJECT_GRADE_SCALE_TEMPLATE = "grade_scale_template";
inline constexpr std::string_view OBJECT_FINAL_GRADE = "final_grade";
inline constexpr std::string_view OBJECT_IMPORT = "import";

struct ObjectTypeLabel {
    std::string_view object_type;
    std::string_view label;
};

inline constexpr std::array<ObjectTypeLabel, 10> OBJECT_TYPE_LABELS = {{
    {OBJECT_SCHOOL_YEAR, "Schuljahr"},
    {OBJECT_SCHOOL_CLASS, "Klasse"},
    {OBJECT_SUBJECT, "Fach"},
    {OBJECT_CATEGORY, "Kategorie"},
    {OBJECT_ASSESSMENT, "Leistung"},
    {OBJECT_STUDENT, "Schüler"},
    {OBJECT_OBSERVATION, "Beobachtung"},
    {OBJECT_GRADE_SCALE_TEMPLATE, "Notenschlüssel"},
    {OBJECT_FINAL_GRADE, "Abschlussnote"},
    {OBJECT_IMPORT, "Import"},
}};

// The kind label shown in history rows; the bare key for a key missing from the table.
std::string_view object_type_label(std::string_view object_type);

// The tracked fields of each object type, in the order their entries are written; they and
// their labels come from the records' descriptions.
using FieldList = std::span<const std::string_view>;

inline const FieldList SCHOOL_YEAR_FIELDS = records::SchoolYear::info().tracked_fields;
inline const FieldList SCHOOL_CLASS_FIELDS = records::SchoolClass::info().tracked_fields;
inline const FieldList SUBJECT_FIELDS = records::ClassGroup::info().tracked_fields;
inline const FieldList CATEGORY_FIELDS = records::GradeCategory::info().tracked_fields;
inline const FieldList ASSESSMENT_HISTORY_FIELDS = records::Assessment::info().tracked_fields;
inline const FieldList STUDENT_FIELDS = records::Student::info().tracked_fields;
inline const FieldList OBSERVATION_FIELDS = records::StudentObservation::info().tracked_fields;
inline const FieldList TEMPLATE_FIELDS = records::GradeScaleTemplate::info().tracked_fields;
inline const FieldList FINAL_GRADE_FIELDS = records::FinalGrade::info().tracked_fields;

// The audited result fields: label and the names of the old and new audit log fields.
struct GradeAuditField {
    std::string_view label;
    std::string_view old_field;
    std::string_view new_field;
};

inline constexpr std::array<GradeAuditField, 5> GRADE_AUDIT_FIELDS = {{
    {"Note", "old_value", "new_value"},
    {"Punkte", "old_points", "new_points"},
    {"Mitarbeit", "old_participation_symbol", "new_participation_symbol"},
    {"Entschuldigt", "old_is_excused", "new_is_excused"},
    {"Kommentar", "old_comment", "new_comment"},
}};

// Most entries of each log that the change history reads, and most rows it shows.
inline constexpr std::size_t HISTORY_LIMIT = 500;

}  // namespace pennrix::services
