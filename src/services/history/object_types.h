// The kinds of records in the change history, their labels and the fields logged on edit.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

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

// The tracked fields of each object type, in the order their entries are written. Labels come
// from the records' field labels.
using FieldList = std::span<const std::string_view>;

inline constexpr std::array<std::string_view, 4> SCHOOL_YEAR_FIELDS = {"name", "starts_on",
                                                                       "ends_on", "is_active"};
inline constexpr std::array<std::string_view, 3> SCHOOL_CLASS_FIELDS = {"school_year", "name",
                                                                        "notes"};
inline constexpr std::array<std::string_view, 2> SUBJECT_FIELDS = {"subject", "notes"};
inline constexpr std::array<std::string_view, 5> CATEGORY_FIELDS = {
    "name", "weight", "entry_type", "grade_scale_template", "is_active"};
inline constexpr std::array<std::string_view, 12> ASSESSMENT_HISTORY_FIELDS = {
    "category",
    "title",
    "date",
    "term",
    "weight",
    "max_points",
    "point_step",
    "threshold_1_percent",
    "threshold_2_percent",
    "threshold_3_percent",
    "threshold_4_percent",
    "notes"};
inline constexpr std::array<std::string_view, 7> STUDENT_FIELDS = {
    "first_name", "last_name", "external_id", "email", "photo", "notes", "is_active"};
inline constexpr std::array<std::string_view, 3> OBSERVATION_FIELDS = {"date", "class_group",
                                                                       "text"};
inline constexpr std::array<std::string_view, 8> TEMPLATE_FIELDS = {"name",
                                                                    "threshold_1_percent",
                                                                    "threshold_2_percent",
                                                                    "threshold_3_percent",
                                                                    "threshold_4_percent",
                                                                    "point_step",
                                                                    "default_max_points",
                                                                    "is_default"};
inline constexpr std::array<std::string_view, 2> FINAL_GRADE_FIELDS = {"midyear_grade",
                                                                       "final_grade"};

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
