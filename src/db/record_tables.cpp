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
    ColumnDescription column{name, K::reference, nullable, 0, 0, 0, target};
    column.field = name.substr(0, name.size() - std::string_view("_id").size());
    return column;
}
// A creation time: written with the new row and kept from then on.
constexpr ColumnDescription created_at() {
    ColumnDescription column = of_kind("created_at", K::timestamp).shown_as("Erstellt am");
    column.written_once = true;
    return column;
}
constexpr ColumnDescription updated_at() {
    return of_kind("updated_at", K::timestamp).shown_as("Geändert am");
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

TableDescription record_table(std::string_view name, std::string_view label,
                              std::string_view label_plural, std::vector<ColumnDescription> columns,
                              std::vector<UniqueConstraint> unique = {}) {
    return {name, std::move(columns), std::move(unique), label, label_plural};
}

// The four thresholds of a grade scale, each the lowest percentage of its grade.
void add_thresholds(std::vector<ColumnDescription>& columns) {
    columns.push_back(percent("threshold_1_percent").logged_as("Note 1 ab %"));
    columns.push_back(percent("threshold_2_percent").logged_as("Note 2 ab %"));
    columns.push_back(percent("threshold_3_percent").logged_as("Note 3 ab %"));
    columns.push_back(percent("threshold_4_percent").logged_as("Note 4 ab %"));
}

std::vector<ColumnDescription> scale_template_columns() {
    std::vector<ColumnDescription> columns = {id(), text("name", 120).logged_as("Name")};
    add_thresholds(columns);
    columns.insert(columns.end(),
                   {decimal("point_step", 4, 2).logged_as("Punkteschritte"),
                    decimal("default_max_points", 6, 2, true).logged_as("Standard-Maximalpunkte"),
                    of_kind("is_default", K::boolean).logged_as("Standardvorlage"), created_at(),
                    updated_at()});
    return columns;
}

std::vector<ColumnDescription> assessment_columns() {
    std::vector<ColumnDescription> columns = {
        id(),
        text("title", 120).logged_as("Titel"),
        of_kind("date", K::date).logged_as("Datum"),
        of_kind("term", K::small_count).logged_as("Halbjahr"),
        decimal("weight", 5, 2).logged_as("Gewichtung"),
        decimal("max_points", 6, 2, true).logged_as("Maximale Punkte"),
        decimal("point_step", 4, 2).logged_as("Punkteschritte")};
    add_thresholds(columns);
    columns.insert(columns.end(),
                   {long_text("notes").logged_as("Notizen"),
                    reference("class_group_id", "grades_classgroup").shown_as("Klasse"),
                    reference("category_id", "grades_gradecategory").logged_as("Kategorie")});
    return columns;
}

std::vector<TableDescription> build_initial_tables() {
    return {
        record_table("grades_schoolprofile", "Schulprofil", "Schulprofil",
                     {id(), text("school_name", 160).shown_as("Schulname"),
                      text("teacher_first_name", 80).shown_as("Vorname"),
                      text("teacher_last_name", 80).shown_as("Nachname"), updated_at()}),
        record_table(
            "grades_schoolyear", "Schuljahr", "Schuljahre",
            {id(), ColumnDescription{"name", K::text, false, 32, 0, 0, {}, true}.logged_as("Name"),
             of_kind("starts_on", K::date).logged_as("Beginn"),
             of_kind("ends_on", K::date).logged_as("Ende"),
             of_kind("is_active", K::boolean).logged_as("Aktiv")}),
        record_table(
            "grades_schoolclass", "Klasse", "Klassen",
            {id(), text("name", 80).logged_as("Klasse"), long_text("notes").logged_as("Notizen"),
             reference("school_year_id", "grades_schoolyear").logged_as("Schuljahr")},
            {{"unique_school_class_per_year", {"school_year_id", "name"}}}),
        record_table(
            "grades_classgroup", "Fach", "Fächer",
            {id(), text("name", 80).shown_as("Klasse"), text("subject", 80).logged_as("Fach"),
             of_kind("active_term", K::small_count).shown_as("Aktives Halbjahr"),
             long_text("notes").logged_as("Notizen"),
             reference("school_class_id", "grades_schoolclass", true).shown_as("Klasse"),
             reference("school_year_id", "grades_schoolyear").shown_as("Schuljahr")},
            {{"unique_class_subject_per_year", {"school_year_id", "name", "subject"}},
             {"unique_subject_per_school_class", {"school_class_id", "subject"}}}),
        record_table("grades_student", "Schüler", "Schüler",
                     {id(), text("first_name", 80).logged_as("Vorname"),
                      text("last_name", 80).logged_as("Nachname"),
                      text("external_id", 80).logged_as("Externe ID"),
                      text("email", 254).logged_as("E-Mail"), text("photo", 100).logged_as("Foto"),
                      long_text("notes").logged_as("Notizen"),
                      of_kind("is_active", K::boolean).logged_as("Aktiv"),
                      reference("school_class_id", "grades_schoolclass", true).shown_as("Klasse")},
                     {{"unique_student_name_per_school_class",
                       {"school_class_id", "first_name", "last_name"}}}),
        record_table(
            "grades_finalgrade", "Endnote", "Endnoten",
            {id(), of_kind("midyear_grade", K::small_count, true).logged_as("Schulnachricht"),
             of_kind("final_grade", K::small_count, true).logged_as("Jahresnote"),
             reference("class_group_id", "grades_classgroup").shown_as("Fach"),
             reference("student_id", "grades_student").shown_as("Schüler")},
            {{"unique_final_grade_per_student_subject", {"student_id", "class_group_id"}}}),
        record_table("grades_studentobservation", "Beobachtung", "Beobachtungen",
                     {id(), of_kind("date", K::date).logged_as("Datum"),
                      long_text("text").logged_as("Beobachtung"), created_at(),
                      reference("class_group_id", "grades_classgroup", true).logged_as("Fach"),
                      reference("student_id", "grades_student").shown_as("Schüler")}),
        record_table(
            "grades_studentsubjectnote", "Fachbezogene Schülernotiz", "Fachbezogene Schülernotizen",
            {id(), long_text("notes").shown_as("Fachnotizen"), updated_at(),
             reference("class_group_id", "grades_classgroup").shown_as("Fach"),
             reference("student_id", "grades_student").shown_as("Schüler")},
            {{"unique_subject_note_per_student_subject", {"student_id", "class_group_id"}}}),
        record_table("grades_gradescaletemplate", "Notenschlüsselvorlage", "Notenschlüsselvorlagen",
                     scale_template_columns(), {{"unique_grade_scale_template_name", {"name"}}}),
        record_table("grades_gradecategory", "Kategorie", "Kategorien",
                     {id(), text("name", 80).logged_as("Name"),
                      decimal("weight", 5, 2).logged_as("Gewichtung"),
                      text("entry_type", 20).logged_as("Eingabeart"),
                      of_kind("is_active", K::boolean).logged_as("Aktiv"),
                      reference("class_group_id", "grades_classgroup").shown_as("Klasse"),
                      reference("grade_scale_template_id", "grades_gradescaletemplate", true)
                          .logged_as("Standard-Notenschlüssel")},
                     {{"unique_category_name_per_class", {"class_group_id", "name"}}}),
        record_table("grades_assessment", "Leistung", "Leistungen", assessment_columns()),
        record_table(
            "grades_grade", "Note", "Noten",
            {id(), grade_value("value").shown_as("Note"), points("points").shown_as("Punkte"),
             text("participation_symbol", 2).shown_as("Mitarbeit"),
             long_text("comment").shown_as("Kommentar"),
             of_kind("is_excused", K::boolean).shown_as("Entschuldigt"), created_at(), updated_at(),
             reference("assessment_id", "grades_assessment").shown_as("Leistung"),
             reference("student_id", "grades_student").shown_as("Schüler")},
            {{"unique_grade_per_student_assessment", {"student_id", "assessment_id"}}}),
        record_table("grades_gradeauditlog", "Notenänderung", "Notenänderungen",
                     {id(), of_kind("changed_at", K::timestamp).shown_as("Geändert am"),
                      grade_value("old_value").shown_as("Alte Note"),
                      grade_value("new_value").shown_as("Neue Note"),
                      points("old_points").shown_as("Alte Punkte"),
                      points("new_points").shown_as("Neue Punkte"),
                      text("old_participation_symbol", 2).shown_as("Alte Mitarbeit"),
                      text("new_participation_symbol", 2).shown_as("Neue Mitarbeit"),
                      of_kind("old_is_excused", K::boolean).shown_as("Alt entschuldigt"),
                      of_kind("new_is_excused", K::boolean).shown_as("Neu entschuldigt"),
                      long_text("old_comment").shown_as("Alter Kommentar"),
                      long_text("new_comment").shown_as("Neuer Kommentar"),
                      reference("grade_id", "grades_grade").shown_as("Note")}),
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

const ColumnDescription& TableDescription::column_of_field(std::string_view field_name) const {
    for (const auto& each : columns) {
        if (each.field_name() == field_name)
            return each;
    }
    throw std::out_of_range("no field " + std::string(field_name) + " in " + std::string(name));
}

const std::vector<TableDescription>& initial_record_tables() {
    static const std::vector<TableDescription> tables = build_initial_tables();
    return tables;
}

const TableDescription& change_log_table() {
    static const TableDescription table = record_table(
        "grades_changelog", "Änderung", "Änderungen",
        {id(), of_kind("changed_at", K::timestamp).shown_as("Geändert am"),
         text("object_type", 40).shown_as("Art"),
         of_kind("object_id", K::big_count).shown_as("Datensatz"),
         text("object_label", 200).shown_as("Bezeichnung"),
         text("context", 200).shown_as("Zuordnung"), text("field_label", 120).shown_as("Feld"),
         long_text("old_value").shown_as("Alter Wert"),
         long_text("new_value").shown_as("Neuer Wert")});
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
