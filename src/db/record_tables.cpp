#include "db/record_tables.h"

#include <stdexcept>
#include <string>

namespace pennrix::db {

namespace {

using K = ColumnKind;

constexpr ColumnDescription id() {
    return {"id", K::id};
}
constexpr ColumnDescription text(std::string_view name, int length) {
    return {name, K::text, false, length};
}
constexpr ColumnDescription long_text(std::string_view name) {
    return {name, K::long_text};
}
constexpr ColumnDescription of_kind(std::string_view name, ColumnKind kind, bool nullable = false) {
    return {name, kind, nullable};
}
constexpr ColumnDescription decimal(std::string_view name, int digits, int places,
                                    bool nullable = false) {
    return {name, K::decimal, nullable, 0, digits, places};
}
constexpr ColumnDescription reference(std::string_view name, std::string_view target,
                                      bool nullable = false) {
    return {name, K::reference, nullable, 0, 0, 0, target};
}

// Grades carry one place (1.0 to 5.0), points and percentages two.
constexpr ColumnDescription grade_value(std::string_view name) {
    return decimal(name, 3, 1, true);
}
constexpr ColumnDescription points(std::string_view name) {
    return decimal(name, 6, 2, true);
}
constexpr ColumnDescription percent(std::string_view name) {
    return decimal(name, 5, 2);
}

std::vector<TableDescription> build_initial_tables() {
    return {
        {"grades_schoolprofile",
         {id(), text("school_name", 160), text("teacher_first_name", 80),
          text("teacher_last_name", 80), of_kind("updated_at", K::timestamp)}},
        {"grades_schoolyear",
         {id(),
          {"name", K::text, false, 32, 0, 0, {}, true},
          of_kind("starts_on", K::date),
          of_kind("ends_on", K::date),
          of_kind("is_active", K::boolean)}},
        {"grades_schoolclass",
         {id(), text("name", 80), long_text("notes"),
          reference("school_year_id", "grades_schoolyear")},
         {{"unique_school_class_per_year", {"school_year_id", "name"}}}},
        {"grades_classgroup",
         {id(), text("name", 80), text("subject", 80), of_kind("active_term", K::small_count),
          long_text("notes"), reference("school_class_id", "grades_schoolclass", true),
          reference("school_year_id", "grades_schoolyear")},
         {{"unique_class_subject_per_year", {"school_year_id", "name", "subject"}},
          {"unique_subject_per_school_class", {"school_class_id", "subject"}}}},
        {"grades_student",
         {id(), text("first_name", 80), text("last_name", 80), text("external_id", 80),
          text("email", 254), text("photo", 100), long_text("notes"),
          of_kind("is_active", K::boolean),
          reference("school_class_id", "grades_schoolclass", true)},
         {{"unique_student_name_per_school_class",
           {"school_class_id", "first_name", "last_name"}}}},
        {"grades_finalgrade",
         {id(), of_kind("midyear_grade", K::small_count, true),
          of_kind("final_grade", K::small_count, true),
          reference("class_group_id", "grades_classgroup"),
          reference("student_id", "grades_student")},
         {{"unique_final_grade_per_student_subject", {"student_id", "class_group_id"}}}},
        {"grades_studentobservation",
         {id(), of_kind("date", K::date), long_text("text"), of_kind("created_at", K::timestamp),
          reference("class_group_id", "grades_classgroup", true),
          reference("student_id", "grades_student")}},
        {"grades_studentsubjectnote",
         {id(), long_text("notes"), of_kind("updated_at", K::timestamp),
          reference("class_group_id", "grades_classgroup"),
          reference("student_id", "grades_student")},
         {{"unique_subject_note_per_student_subject", {"student_id", "class_group_id"}}}},
        {"grades_gradescaletemplate",
         {id(), text("name", 120), percent("threshold_1_percent"), percent("threshold_2_percent"),
          percent("threshold_3_percent"), percent("threshold_4_percent"),
          decimal("point_step", 4, 2), decimal("default_max_points", 6, 2, true),
          of_kind("is_default", K::boolean), of_kind("created_at", K::timestamp),
          of_kind("updated_at", K::timestamp)},
         {{"unique_grade_scale_template_name", {"name"}}}},
        {"grades_gradecategory",
         {id(), text("name", 80), decimal("weight", 5, 2), text("entry_type", 20),
          of_kind("is_active", K::boolean), reference("class_group_id", "grades_classgroup"),
          reference("grade_scale_template_id", "grades_gradescaletemplate", true)},
         {{"unique_category_name_per_class", {"class_group_id", "name"}}}},
        {"grades_assessment",
         {id(), text("title", 120), of_kind("date", K::date), of_kind("term", K::small_count),
          decimal("weight", 5, 2), decimal("max_points", 6, 2, true), decimal("point_step", 4, 2),
          percent("threshold_1_percent"), percent("threshold_2_percent"),
          percent("threshold_3_percent"), percent("threshold_4_percent"), long_text("notes"),
          reference("class_group_id", "grades_classgroup"),
          reference("category_id", "grades_gradecategory")}},
        {"grades_grade",
         {id(), grade_value("value"), points("points"), text("participation_symbol", 2),
          long_text("comment"), of_kind("is_excused", K::boolean),
          of_kind("created_at", K::timestamp), of_kind("updated_at", K::timestamp),
          reference("assessment_id", "grades_assessment"),
          reference("student_id", "grades_student")},
         {{"unique_grade_per_student_assessment", {"student_id", "assessment_id"}}}},
        {"grades_gradeauditlog",
         {id(), of_kind("changed_at", K::timestamp), grade_value("old_value"),
          grade_value("new_value"), points("old_points"), points("new_points"),
          text("old_participation_symbol", 2), text("new_participation_symbol", 2),
          of_kind("old_is_excused", K::boolean), of_kind("new_is_excused", K::boolean),
          long_text("old_comment"), long_text("new_comment"),
          reference("grade_id", "grades_grade")}},
    };
}

}  // namespace

const ColumnDescription& TableDescription::column(std::string_view column_name) const {
    for (const auto& each : columns) {
        if (each.name == column_name)
            return each;
    }
    throw std::out_of_range("no column " + std::string(column_name) + " in " + std::string(name));
}

const std::vector<TableDescription>& initial_record_tables() {
    static const std::vector<TableDescription> tables = build_initial_tables();
    return tables;
}

const TableDescription& change_log_table() {
    static const TableDescription table = {
        "grades_changelog",
        {id(), of_kind("changed_at", K::timestamp), text("object_type", 40),
         of_kind("object_id", K::big_count), text("object_label", 200), text("context", 200),
         text("field_label", 120), long_text("old_value"), long_text("new_value")}};
    return table;
}

const TableDescription& session_table() {
    // The key is the session's own random text, so the table has no id of its own.
    static const TableDescription table = {
        "tarven_sessions",
        {{"session_key", K::text, false, 40, 0, 0, {}, false, true},
         long_text("session_data"),
         of_kind("expire_date", K::timestamp)}};
    return table;
}

const TableDescription& migration_ledger_table() {
    static const TableDescription table = {
        "tarven_migrations",
        {id(), text("app", 255), text("name", 255), of_kind("applied", K::timestamp)}};
    return table;
}

const TableDescription& stored_table(std::string_view name) {
    for (const auto& table : initial_record_tables()) {
        if (table.name == name)
            return table;
    }
    for (const auto* table : {&change_log_table(), &session_table(), &migration_ledger_table()}) {
        if (table->name == name)
            return *table;
    }
    throw std::out_of_range("no stored table " + std::string(name));
}

}  // namespace pennrix::db
