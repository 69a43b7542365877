#include "db/schema.h"

#include "db/migrations.h"

#include <string_view>

namespace pennrix::db {

namespace {

// Holds views, not copies: the text must outlive the definition, which the string literals used
// here do.
struct Column {
    std::string_view name;
    // Goes into the SQL unquoted, so it can carry the type, NULL or NOT NULL, UNIQUE and a CHECK.
    std::string_view declaration;
    // Target table of a reference column; the column gets a deferred reference and an index.
    std::string_view references = {};
};

// SQLite treats NULLs as different from each other in a UNIQUE constraint. Two students with the
// same name therefore clash within one class, but not while their school_class_id is NULL.
struct UniqueConstraint {
    std::string_view name;
    // The order counts for speed: SQLite backs the constraint with an index that serves searches
    // starting from the first column.
    std::vector<std::string_view> columns;
};

struct TableDefinition {
    std::string_view name;
    std::vector<Column> columns;
    std::vector<UniqueConstraint> unique = {};
};

// AUTOINCREMENT keeps SQLite from giving a deleted row's id to a new one, so an id noted in the
// change log does not come to mean another object. SQLite accepts it only with the exact type
// "integer", which is why the reference columns can say bigint but this one cannot.
constexpr std::string_view ID = "integer NOT NULL PRIMARY KEY AUTOINCREMENT";

// Quotation marks inside the name are not doubled, so a name must not contain any. Quoting keeps
// column names such as "date" and "text" from being read as anything but names.
std::string quoted(std::string_view name) {
    return "\"" + std::string(name) + "\"";
}

std::string quoted_list(const std::vector<std::string_view>& names) {
    std::string list;
    for (const auto name : names) {
        // The separator is chosen while the list is still without the new name, so the first name
        // gets none: school_year_id and name become "school_year_id", "name".
        list += (list.empty() ? "" : ", ") + quoted(name);
    }
    return list;
}

// For student_id with "bigint NOT NULL" and the target grades_student the result is "student_id"
// bigint NOT NULL REFERENCES "grades_student" ("id") DEFERRABLE INITIALLY DEFERRED. The target
// column is fixed, so a referenced table needs an "id" that is its key. SQLite enforces the
// reference only on connections with foreign_keys switched on, as open_database does.
std::string column_definition(const Column& column) {
    std::string definition = quoted(column.name) + " " + std::string(column.declaration);
    if (!column.references.empty()) {
        // Checked at COMMIT, so dependants and targets may be written in any order inside one
        // transaction; the deletion rules live in the program, never in ON DELETE actions.
        definition +=
            " REFERENCES " + quoted(column.references) + " (\"id\") DEFERRABLE INITIALLY DEFERRED";
    }
    return definition;
}

std::string create_table(const TableDefinition& table) {
    std::string parts;
    for (const auto& column : table.columns) {
        parts += (parts.empty() ? "" : ", ") + column_definition(column);
    }
    // SQL wants table constraints after the last column. Each one starts with a comma, which
    // relies on the table having at least one column.
    for (const auto& constraint : table.unique) {
        parts += ", CONSTRAINT " + quoted(constraint.name) + " UNIQUE (" +
                 quoted_list(constraint.columns) + ")";
    }
    return "CREATE TABLE " + quoted(table.name) + " (" + parts + ")";
}

void add_table(std::vector<std::string>& statements, const TableDefinition& table) {
    statements.push_back(create_table(table));
    for (const auto& column : table.columns) {
        // SQLite does not index a reference column by itself. Without an index, deleting a target
        // row would scan the whole dependent table for rows that still point to it. A table with
        // two references, such as grades_classgroup, thus gives three statements.
        if (column.references.empty()) {
            continue;
        }
        statements.push_back("CREATE INDEX " +
                             quoted(reference_index_name(table.name, column.name)) + " ON " +
                             quoted(table.name) + " (" + quoted(column.name) + ")");
    }
}

// The record tables in an order where every reference target exists before its dependants.
std::vector<TableDefinition> initial_tables() {
    // SQLite does not enforce the lengths: varchar(80) neither cuts nor refuses a longer text, so
    // limits must be checked before writing. NOT NULL and CHECK are enforced, though a CHECK
    // passes on NULL, which lets midyear_grade stay empty. No column has a DEFAULT, so an INSERT
    // must name every NOT NULL column except the id. A table without a third part has no named
    // UNIQUE constraint.
    return {
        {"grades_schoolprofile",
         {{"id", ID},
          {"school_name", "varchar(160) NOT NULL"},
          {"teacher_first_name", "varchar(80) NOT NULL"},
          {"teacher_last_name", "varchar(80) NOT NULL"},
          {"updated_at", "datetime NOT NULL"}}},
        {"grades_schoolyear",
         {{"id", ID},
          {"name", "varchar(32) NOT NULL UNIQUE"},
          {"starts_on", "date NOT NULL"},
          {"ends_on", "date NOT NULL"},
          {"is_active", "bool NOT NULL"}}},
        {"grades_schoolclass",
         {{"id", ID},
          {"name", "varchar(80) NOT NULL"},
          {"notes", "text NOT NULL"},
          {"school_year_id", "bigint NOT NULL", "grades_schoolyear"}},
         {{"unique_school_class_per_year", {"school_year_id", "name"}}}},
        {"grades_classgroup",
         {{"id", ID},
          {"name", "varchar(80) NOT NULL"},
          {"subject", "varchar(80) NOT NULL"},
          {"active_term", "smallint unsigned NOT NULL CHECK (\"active_term\" >= 0)"},
          {"notes", "text NOT NULL"},
          {"school_class_id", "bigint NULL", "grades_schoolclass"},
          {"school_year_id", "bigint NOT NULL", "grades_schoolyear"}},
         {{"unique_class_subject_per_year", {"school_year_id", "name", "subject"}},
          {"unique_subject_per_school_class", {"school_class_id", "subject"}}}},
        {"grades_student",
         {{"id", ID},
          {"first_name", "varchar(80) NOT NULL"},
          {"last_name", "varchar(80) NOT NULL"},
          {"external_id", "varchar(80) NOT NULL"},
          {"email", "varchar(254) NOT NULL"},
          {"photo", "varchar(100) NOT NULL"},
          {"notes", "text NOT NULL"},
          {"is_active", "bool NOT NULL"},
          {"school_class_id", "bigint NULL", "grades_schoolclass"}},
         {{"unique_student_name_per_school_class",
           {"school_class_id", "first_name", "last_name"}}}},
        {"grades_finalgrade",
         {{"id", ID},
          {"midyear_grade", "smallint unsigned NULL CHECK (\"midyear_grade\" >= 0)"},
          {"final_grade", "smallint unsigned NULL CHECK (\"final_grade\" >= 0)"},
          {"class_group_id", "bigint NOT NULL", "grades_classgroup"},
          {"student_id", "bigint NOT NULL", "grades_student"}},
         {{"unique_final_grade_per_student_subject", {"student_id", "class_group_id"}}}},
        {"grades_studentobservation",
         {{"id", ID},
          {"date", "date NOT NULL"},
          {"text", "text NOT NULL"},
          {"created_at", "datetime NOT NULL"},
          {"class_group_id", "bigint NULL", "grades_classgroup"},
          {"student_id", "bigint NOT NULL", "grades_student"}}},
        {"grades_studentsubjectnote",
         {{"id", ID},
          {"notes", "text NOT NULL"},
          {"updated_at", "datetime NOT NULL"},
          {"class_group_id", "bigint NOT NULL", "grades_classgroup"},
          {"student_id", "bigint NOT NULL", "grades_student"}},
         {{"unique_subject_note_per_student_subject", {"student_id", "class_group_id"}}}},
        {"grades_gradescaletemplate",
         {{"id", ID},
          {"name", "varchar(120) NOT NULL"},
          {"threshold_1_percent", "decimal NOT NULL"},
          {"threshold_2_percent", "decimal NOT NULL"},
          {"threshold_3_percent", "decimal NOT NULL"},
          {"threshold_4_percent", "decimal NOT NULL"},
          {"point_step", "decimal NOT NULL"},
          {"default_max_points", "decimal NULL"},
          {"is_default", "bool NOT NULL"},
          {"created_at", "datetime NOT NULL"},
          {"updated_at", "datetime NOT NULL"}},
         {{"unique_grade_scale_template_name", {"name"}}}},
        {"grades_gradecategory",
         {{"id", ID},
          {"name", "varchar(80) NOT NULL"},
          {"weight", "decimal NOT NULL"},
          {"entry_type", "varchar(20) NOT NULL"},
          {"is_active", "bool NOT NULL"},
          {"class_group_id", "bigint NOT NULL", "grades_classgroup"},
          {"grade_scale_template_id", "bigint NULL", "grades_gradescaletemplate"}},
         {{"unique_category_name_per_class", {"class_group_id", "name"}}}},
        {"grades_assessment",
         {{"id", ID},
          {"title", "varchar(120) NOT NULL"},
          {"date", "date NOT NULL"},
          {"term", "smallint unsigned NOT NULL CHECK (\"term\" >= 0)"},
          {"weight", "decimal NOT NULL"},
          {"max_points", "decimal NULL"},
          {"point_step", "decimal NOT NULL"},
          {"threshold_1_percent", "decimal NOT NULL"},
          {"threshold_2_percent", "decimal NOT NULL"},
          {"threshold_3_percent", "decimal NOT NULL"},
          {"threshold_4_percent", "decimal NOT NULL"},
          {"notes", "text NOT NULL"},
          {"class_group_id", "bigint NOT NULL", "grades_classgroup"},
          {"category_id", "bigint NOT NULL", "grades_gradecategory"}}},
        {"grades_grade",
         {{"id", ID},
          {"value", "decimal NULL"},
          {"points", "decimal NULL"},
          {"participation_symbol", "varchar(2) NOT NULL"},
          {"comment", "text NOT NULL"},
          {"is_excused", "bool NOT NULL"},
          {"created_at", "datetime NOT NULL"},
          {"updated_at", "datetime NOT NULL"},
          {"assessment_id", "bigint NOT NULL", "grades_assessment"},
          {"student_id", "bigint NOT NULL", "grades_student"}},
         {{"unique_grade_per_student_assessment", {"student_id", "assessment_id"}}}},
        {"grades_gradeauditlog",
         {{"id", ID},
          {"changed_at", "datetime NOT NULL"},
          {"old_value", "decimal NULL"},
          {"new_value", "decimal NULL"},
          {"old_points", "decimal NULL"},
          {"new_points", "decimal NULL"},
          {"old_participation_symbol", "varchar(2) NOT NULL"},
          {"new_participation_symbol", "varchar(2) NOT NULL"},
          {"old_is_excused", "bool NOT NULL"},
          {"new_is_excused", "bool NOT NULL"},
          {"old_comment", "text NOT NULL"},
          {"new_comment", "text NOT NULL"},
          {"grade_id", "bigint NOT NULL", "grades_grade"}}},
    };
}

}  // namespace

std::vector<std::string> grades_initial_statements() {
    std::vector<std::string> statements;
    // The 13 tables hold 17 reference columns, so 30 statements come out, each table directly
    // followed by its own indexes.
    for (const auto& table : initial_tables()) {
        add_table(statements, table);
    }
    return statements;
}

std::vector<std::string> grades_change_log_statements() {
    std::vector<std::string> statements;
    // object_type and object_id together name the changed row. A reference can point to one table
    // only, so object_id is a plain number and an entry can outlast its object. The audit rows in
    // grades_gradeauditlog differ: they reference their grade, which cannot be deleted at COMMIT
    // while they exist.
    add_table(statements, {"grades_changelog",
                           {{"id", ID},
                            {"changed_at", "datetime NOT NULL"},
                            {"object_type", "varchar(40) NOT NULL"},
                            {"object_id", "bigint unsigned NOT NULL CHECK (\"object_id\" >= 0)"},
                            {"object_label", "varchar(200) NOT NULL"},
                            {"context", "varchar(200) NOT NULL"},
                            {"field_label", "varchar(120) NOT NULL"},
                            {"old_value", "text NOT NULL"},
                            {"new_value", "text NOT NULL"}}});
    // add_table indexes reference columns only, so this index is added by hand, after the table it
    // needs. It serves searches by type, or by type and id together, but not by id alone.
    statements.push_back(
        "CREATE INDEX \"changelog_object_idx\" ON \"grades_changelog\" (\"object_type\", "
        "\"object_id\")");
    return statements;
}

std::vector<std::string> grades_history_time_index_statements() {
    return {
        "CREATE INDEX \"gradeauditlog_changed_at_idx\" ON \"grades_gradeauditlog\" "
        "(\"changed_at\")",
        "CREATE INDEX \"changelog_changed_at_idx\" ON \"grades_changelog\" (\"changed_at\")",
    };
}

std::vector<std::string> sessions_initial_statements() {
    // NOT NULL is spelled out because SQLite allows NULL in a primary key that is not an integer
    // one. The index on expire_date lets a search for expired sessions go by date without reading
    // every row.
    return {
        "CREATE TABLE \"tarven_sessions\" (\"session_key\" varchar(40) NOT NULL PRIMARY KEY, "
        "\"session_data\" text NOT NULL, \"expire_date\" datetime NOT NULL)",
        "CREATE INDEX \"tarven_sessions_expire_date_idx\" ON \"tarven_sessions\" "
        "(\"expire_date\")",
    };
}

}  // namespace pennrix::db
