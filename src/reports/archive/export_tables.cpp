/*
 * Describes each exported table as data: its document key, SQL table, fields with kinds and import
 * defaults, and count label. Small helpers build the fields, build_tables assembles them, and
 * export_tables keeps the one list for the life of the program. ExportTable::layout derives the
 * column list for moving rows from the same fields, so names, kinds and order are stated once.
 * import_order points into that list instead of copying it, which is why the list must not change
 * once built.
 */
#include "reports/archive/export_tables.h"

#include <algorithm>
#include <stdexcept>

#include "core/decimal.h"
#include "records/grading.h"

namespace pennrix::reports {

namespace {

using records::CellValue;
using records::ColumnKind;

// The parts left out of the braces take ExportField's own initialisers, NULL and Fallback::VALUE.
ExportField id() {
    return {{"id", ColumnKind::INTEGER}};
}
ExportField integer(std::string_view name, CellValue default_value = std::monostate{}) {
    return {{name, ColumnKind::INTEGER}, std::move(default_value)};
}
// A missing key gives an empty string, not NULL; a key that is present as null is still turned
// into nothing by cell_value.
ExportField text(std::string_view name) {
    return {{name, ColumnKind::TEXT}, std::string()};
}
ExportField boolean(std::string_view name, bool default_value) {
    return {{name, ColumnKind::BOOLEAN}, default_value};
}
// The number after the name is the places, not a default: decimal("max_points", 2) has two places
// and stays NULL when its key is missing.
ExportField decimal(std::string_view name, int places, CellValue default_value = std::monostate{}) {
    return {{name, ColumnKind::DECIMAL, places}, std::move(default_value)};
}
// Quantized so that the default carries the places the column declares; two_places does the same,
// bringing 1 to 1.00.
ExportField percent(std::string_view name, std::int64_t default_value) {
    return decimal(name, records::PERCENT_PLACES,
                   core::Decimal(default_value).quantize(records::PERCENT_PLACES));
}
ExportField two_places(std::string_view name, std::int64_t default_value) {
    return decimal(name, 2, core::Decimal(default_value).quantize(2));
}
// Without a fallback argument a missing date becomes NULL; the date of an observation passes
// Fallback::TODAY.
ExportField date(std::string_view name, Fallback fallback = Fallback::VALUE) {
    return {{name, ColumnKind::DATE}, std::monostate{}, fallback};
}
ExportField time_stamp(std::string_view name) {
    return {{name, ColumnKind::TIMESTAMP}, std::monostate{}, Fallback::NOW};
}

// The order here is the order of the document. "id" must stay first, because the export takes a
// student's id from row[0]. entry_type is built without text(), so a missing one becomes NULL
// rather than an empty string. The is_active defaults differ: without the key a school year is
// inactive, but a student or a category is active.
std::vector<ExportTable> build_tables() {
    const std::int64_t first_term = 1;
    return {
        {"school_years",
         "grades_schoolyear",
         {id(), text("name"), date("starts_on"), date("ends_on"), boolean("is_active", false)},
         "Schuljahre"},
        {"school_classes",
         "grades_schoolclass",
         {id(), integer("school_year_id"), text("name"), text("notes")},
         "Klassen"},
        {"students",
         "grades_student",
         {id(), integer("school_class_id"), text("first_name"), text("last_name"),
          text("external_id"), text("email"), text("photo"), text("notes"),
          boolean("is_active", true)},
         "Schüler"},
        {"class_groups",
         "grades_classgroup",
         {id(), integer("school_class_id"), integer("school_year_id"), text("name"),
          text("subject"), integer("active_term", first_term), text("notes")},
         "Fächer"},
        {"grade_scale_templates",
         "grades_gradescaletemplate",
         {id(), text("name"), percent("threshold_1_percent", 90),
          percent("threshold_2_percent", 80), percent("threshold_3_percent", 65),
          percent("threshold_4_percent", 50), two_places("point_step", 1),
          decimal("default_max_points", 2), boolean("is_default", false), time_stamp("created_at"),
          time_stamp("updated_at")},
         "Notenschlüssel"},
        {"categories",
         "grades_gradecategory",
         {id(),
          integer("class_group_id"),
          text("name"),
          two_places("weight", 1),
          {{"entry_type", ColumnKind::TEXT}},
          integer("grade_scale_template_id"),
          boolean("is_active", true)},
         "Kategorien"},
        {"assessments",
         "grades_assessment",
         {id(), integer("class_group_id"), text("title"), integer("category_id"), date("date"),
          integer("term", first_term), two_places("weight", 1), decimal("max_points", 2),
          two_places("point_step", 1), percent("threshold_1_percent", 90),
          percent("threshold_2_percent", 80), percent("threshold_3_percent", 65),
          percent("threshold_4_percent", 50), text("notes")},
         "Leistungen"},
        {"grades",
         "grades_grade",
         {id(), integer("student_id"), integer("assessment_id"),
          decimal("value", records::GRADE_VALUE_PLACES), decimal("points", records::POINTS_PLACES),
          text("participation_symbol"), text("comment"), boolean("is_excused", false),
          time_stamp("created_at"), time_stamp("updated_at")},
         "Noten"},
        {"final_grades",
         "grades_finalgrade",
         {id(), integer("student_id"), integer("class_group_id"), integer("midyear_grade"),
          integer("final_grade")},
         "Abschlussnoten"},
        {"student_subject_notes",
         "grades_studentsubjectnote",
         {id(), integer("student_id"), integer("class_group_id"), text("notes"),
          time_stamp("updated_at")},
         ""},
        {"change_logs",
         "grades_changelog",
         {id(), time_stamp("changed_at"), text("object_type"), integer("object_id", 0),
          text("object_label"), text("context"), text("field_label"), text("old_value"),
          text("new_value")},
         ""},
        {"student_observations",
         "grades_studentobservation",
         {id(), integer("student_id"), integer("class_group_id"), date("date", Fallback::TODAY),
          text("text"), time_stamp("created_at")},
         "Beobachtungen"},
        {"grade_audit_logs",
         "grades_gradeauditlog",
         {id(), integer("grade_id"), time_stamp("changed_at"),
          decimal("old_value", records::GRADE_VALUE_PLACES),
          decimal("new_value", records::GRADE_VALUE_PLACES),
          decimal("old_points", records::POINTS_PLACES),
          decimal("new_points", records::POINTS_PLACES), text("old_participation_symbol"),
          text("new_participation_symbol"), boolean("old_is_excused", false),
          boolean("new_is_excused", false), text("old_comment"), text("new_comment")},
         ""},
    };
}

// Throws for a key that build_tables does not have, so a misspelt name in import_order shows on
// its first call. The reference points into the static list and stays valid.
const ExportTable& table(std::string_view key) {
    const auto& tables = export_tables();
    auto found = std::find_if(tables.begin(), tables.end(),
                              [&](const ExportTable& t) { return t.key == key; });
    if (found == tables.end())
        throw std::logic_error("unknown export table");
    return *found;
}

}  // namespace

// Keeps the order of the fields, so that value i of a row belongs to fields[i]; write_table relies
// on this to name each value.
records::TableLayout ExportTable::layout() const {
    records::TableLayout layout{sql_table, {}};
    for (const auto& field : fields) {
        layout.columns.push_back(field.column);
    }
    return layout;
}

const std::vector<ExportTable>& export_tables() {
    static const std::vector<ExportTable> tables = build_tables();
    return tables;
}

// Each table follows those it refers to: categories need class_groups and grade_scale_templates,
// assessments need categories, and grades need students and assessments. A table added to
// build_tables must be placed here too, as nothing compares the two lists.
const std::vector<const ExportTable*>& import_order() {
    static const std::vector<const ExportTable*> order = {
        &table("school_years"),         &table("school_classes"),
        &table("class_groups"),         &table("grade_scale_templates"),
        &table("categories"),           &table("students"),
        &table("assessments"),          &table("grades"),
        &table("final_grades"),         &table("student_subject_notes"),
        &table("student_observations"), &table("grade_audit_logs"),
        &table("change_logs"),
    };
    return order;
}

}  // namespace pennrix::reports
