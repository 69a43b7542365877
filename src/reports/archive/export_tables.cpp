#include "reports/archive/export_tables.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "core/decimal.h"
#include "core/text.h"
#include "db/record_tables.h"

namespace pennrix::reports {

namespace {

using records::CellValue;
using records::ColumnKind;

ExportField id() {
    return {{"id", ColumnKind::INTEGER}};
}
ExportField integer(std::string_view name, CellValue default_value = std::monostate{}) {
    return {{name, ColumnKind::INTEGER}, std::move(default_value)};
}
ExportField text(std::string_view name) {
    return {{name, ColumnKind::TEXT}, std::string()};
}
ExportField boolean(std::string_view name, bool default_value) {
    return {{name, ColumnKind::BOOLEAN}, default_value};
}
// A decimal's places come from its column (with_stored_places).
ExportField decimal(std::string_view name, CellValue default_value = std::monostate{}) {
    return {{name, ColumnKind::DECIMAL}, std::move(default_value)};
}
// A decimal whose default is a whole number, written with the column's places.
ExportField whole_default(std::string_view name, std::int64_t default_value) {
    return decimal(name, core::Decimal(default_value));
}
// The field with its values limited to a range (either end may be open).
ExportField ranged(ExportField field, std::optional<core::Decimal> min,
                   std::optional<core::Decimal> max = std::nullopt) {
    field.rule.min = std::move(min);
    field.rule.max = std::move(max);
    return field;
}
// A text field of the records with its form's length limit.
ExportField text(std::string_view name, std::size_t max_characters) {
    ExportField field = text(name);
    field.rule.max_characters = max_characters;
    return field;
}
ExportField one_of(ExportField field, std::vector<std::string_view> choices) {
    field.rule.choices = std::move(choices);
    return field;
}
const core::Decimal& hundredth() {
    static const core::Decimal value = core::Decimal::parse("0.01").value();
    return value;
}
ExportField term(std::string_view name) {
    return ranged(integer(name, std::int64_t{1}), 1, 2);
}
ExportField grade(std::string_view name) {
    return ranged(decimal(name), 1, 5);
}
ExportField points(std::string_view name) {
    return ranged(decimal(name), 0);
}
ExportField symbol(std::string_view name) {
    return one_of(text(name), {"", "+", "+~", "~", "~-", "-"});
}
ExportField threshold(std::string_view name, std::int64_t default_value) {
    return ranged(whole_default(name, default_value), 0, 100);
}
ExportField weight(std::string_view name) {
    return ranged(whole_default(name, 1), hundredth());
}
ExportField max_points(std::string_view name) {
    return ranged(decimal(name), hundredth());
}
ExportField point_step() {
    return one_of(whole_default("point_step", 1), {"1.00", "0.50", "0.25"});
}
ExportField whole_grade(std::string_view name) {
    return ranged(integer(name), 1, 5);
}
ExportField date(std::string_view name, Fallback fallback = Fallback::VALUE) {
    return {{name, ColumnKind::DATE}, std::monostate{}, fallback};
}
ExportField time_stamp(std::string_view name) {
    return {{name, ColumnKind::TIMESTAMP}, std::monostate{}, Fallback::NOW};
}

std::vector<ExportTable> build_tables() {
    return {
        {"school_years",
         "grades_schoolyear",
         {id(), text("name", 32), date("starts_on"), date("ends_on"), boolean("is_active", false)},
         "Schuljahre"},
        {"school_classes",
         "grades_schoolclass",
         {id(), integer("school_year_id"), text("name", 80), text("notes")},
         "Klassen"},
        {"students",
         "grades_student",
         {id(), integer("school_class_id"), text("first_name", 80), text("last_name", 80),
          text("external_id", 80), text("email", 254), text("photo"), text("notes"),
          boolean("is_active", true)},
         "Schüler"},
        {"class_groups",
         "grades_classgroup",
         {id(), integer("school_class_id"), integer("school_year_id"), text("name", 80),
          text("subject", 80), term("active_term"), text("notes")},
         "Fächer"},
        {"grade_scale_templates",
         "grades_gradescaletemplate",
         {id(), text("name", 120), threshold("threshold_1_percent", 90),
          threshold("threshold_2_percent", 80), threshold("threshold_3_percent", 65),
          threshold("threshold_4_percent", 50), point_step(), max_points("default_max_points"),
          boolean("is_default", false), time_stamp("created_at"), time_stamp("updated_at")},
         "Notenschlüssel"},
        {"categories",
         "grades_gradecategory",
         {id(), integer("class_group_id"), text("name", 80), weight("weight"),
          one_of({{"entry_type", ColumnKind::TEXT}}, {"note", "points", "participation"}),
          integer("grade_scale_template_id"), boolean("is_active", true)},
         "Kategorien"},
        {"assessments",
         "grades_assessment",
         {id(), integer("class_group_id"), text("title", 120), integer("category_id"), date("date"),
          term("term"), weight("weight"), max_points("max_points"), point_step(),
          threshold("threshold_1_percent", 90), threshold("threshold_2_percent", 80),
          threshold("threshold_3_percent", 65), threshold("threshold_4_percent", 50),
          text("notes")},
         "Leistungen"},
        {"grades",
         "grades_grade",
         {id(), integer("student_id"), integer("assessment_id"), grade("value"), points("points"),
          symbol("participation_symbol"), text("comment"), boolean("is_excused", false),
          time_stamp("created_at"), time_stamp("updated_at")},
         "Noten"},
        {"final_grades",
         "grades_finalgrade",
         {id(), integer("student_id"), integer("class_group_id"), whole_grade("midyear_grade"),
          whole_grade("final_grade")},
         "Abschlussnoten"},
        {"student_subject_notes",
         "grades_studentsubjectnote",
         {id(), integer("student_id"), integer("class_group_id"), text("notes"),
          time_stamp("updated_at")},
         ""},
        {"change_logs",
         "grades_changelog",
         {id(), time_stamp("changed_at"), text("object_type", 40), integer("object_id", 0),
          text("object_label", 200), text("context", 200), text("field_label", 120),
          text("old_value"), text("new_value")},
         ""},
        {"student_observations",
         "grades_studentobservation",
         {id(), integer("student_id"), integer("class_group_id"), date("date", Fallback::TODAY),
          text("text"), time_stamp("created_at")},
         "Beobachtungen"},
        {"grade_audit_logs",
         "grades_gradeauditlog",
         {id(), integer("grade_id"), time_stamp("changed_at"), grade("old_value"),
          grade("new_value"), points("old_points"), points("new_points"),
          symbol("old_participation_symbol"), symbol("new_participation_symbol"),
          boolean("old_is_excused", false), boolean("new_is_excused", false), text("old_comment"),
          text("new_comment")},
         ""},
    };
}

ColumnKind stored_kind(db::ColumnKind kind) {
    switch (kind) {
        case db::ColumnKind::text:
        case db::ColumnKind::long_text:
            return ColumnKind::TEXT;
        case db::ColumnKind::date:
            return ColumnKind::DATE;
        case db::ColumnKind::timestamp:
            return ColumnKind::TIMESTAMP;
        case db::ColumnKind::boolean:
            return ColumnKind::BOOLEAN;
        case db::ColumnKind::decimal:
            return ColumnKind::DECIMAL;
        default:
            return ColumnKind::INTEGER;
    }
}

// Each decimal field takes its places from its column's description, and so does its default;
// a field whose kind differs from its column's is a mistake in the table above.
std::vector<ExportTable> with_stored_places(std::vector<ExportTable> tables) {
    for (ExportTable& table : tables) {
        const db::TableDescription& stored = db::stored_table(table.sql_table);
        for (ExportField& field : table.fields) {
            const db::ColumnDescription& column = stored.column(field.column.name);
            if (stored_kind(column.kind) != field.column.kind)
                throw std::logic_error("export field " + std::string(field.column.name) +
                                       " is not of its column's kind");
            field.column.places = column.places;
            if (auto* value = std::get_if<core::Decimal>(&field.default_value))
                *value = value->quantize(column.places);
        }
    }
    return tables;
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

bool FieldRule::admits(const records::CellValue& value) const {
    if (std::holds_alternative<std::monostate>(value))
        return true;
    if (const auto* text = std::get_if<std::string>(&value)) {
        if (text->find('\0') != std::string::npos)
            return false;
        if (max_characters > 0 &&
            core::first_characters(*text, max_characters).size() < text->size())
            return false;
    }
    std::optional<core::Decimal> number;
    if (const auto* whole = std::get_if<std::int64_t>(&value))
        number = core::Decimal(*whole);
    if (const auto* decimal = std::get_if<core::Decimal>(&value))
        number = *decimal;
    if (!choices.empty()) {
        const auto* text = std::get_if<std::string>(&value);
        return std::any_of(choices.begin(), choices.end(), [&](std::string_view choice) {
            if (text != nullptr)
                return *text == choice;
            const auto allowed = core::Decimal::parse(choice);
            return number && allowed && *number == *allowed;
        });
    }
    if (number && min && *number < *min)
        return false;
    return !(number && max && *number > *max);
}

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
    static const std::vector<ExportTable> tables = with_stored_places(build_tables());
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
