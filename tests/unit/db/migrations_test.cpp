#include "db/migrations.h"

#include "core/crypto.h"
#include "core/date_time.h"
#include "core/text.h"
#include "db/connection.h"
#include "db_test_support.h"
#include "support/test_database.h"
#include "support/test_files.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <map>
#include <set>

namespace pennrix::db {
namespace {

using pennrix::testing::TempDir;
using ::testing::ElementsAre;
using testing::query_int;
using testing::query_text;

// One table as its CREATE statement spells it. Each column pairs a name with everything that
// follows it in the declaration; the constraints come after the last column, in the order of the
// statement.
struct ExpectedTable {
    std::string name;
    std::vector<std::pair<std::string, std::string>> columns;
    std::vector<std::string> constraints;
};

// Appends the reference clause to a column type: refers("bigint NULL", "grades_student") gives
// bigint NULL REFERENCES "grades_student" ("id") DEFERRABLE INITIALLY DEFERRED. The index test
// recognises reference columns by the word REFERENCES in this text.
std::string refers(const std::string& declaration, const std::string& target) {
    return declaration + " REFERENCES \"" + target + "\" (\"id\") DEFERRABLE INITIALLY DEFERRED";
}

// AUTOINCREMENT keeps the ids of deleted rows from being given out again, and it makes SQLite
// create the sqlite_sequence table that the table test expects.
const std::string ID = "integer NOT NULL PRIMARY KEY AUTOINCREMENT";

// The order of the columns and constraints within a table matters, the order of the tables does
// not. A change to the schema has to be repeated here, and a new reference column also changes the
// count of references in the index test.
std::vector<ExpectedTable> expected_tables() {
    return {
        {"grades_schoolprofile",
         {{"id", ID},
          {"school_name", "varchar(160) NOT NULL"},
          {"teacher_first_name", "varchar(80) NOT NULL"},
          {"teacher_last_name", "varchar(80) NOT NULL"},
          {"updated_at", "datetime NOT NULL"}},
         {}},
        {"grades_schoolyear",
         {{"id", ID},
          {"name", "varchar(32) NOT NULL UNIQUE"},
          {"starts_on", "date NOT NULL"},
          {"ends_on", "date NOT NULL"},
          {"is_active", "bool NOT NULL"}},
         {}},
        {"grades_schoolclass",
         {{"id", ID},
          {"name", "varchar(80) NOT NULL"},
          {"notes", "text NOT NULL"},
          {"school_year_id", refers("bigint NOT NULL", "grades_schoolyear")}},
         {"CONSTRAINT \"unique_school_class_per_year\" UNIQUE (\"school_year_id\", \"name\")"}},
        {"grades_classgroup",
         {{"id", ID},
          {"name", "varchar(80) NOT NULL"},
          {"subject", "varchar(80) NOT NULL"},
          {"active_term", "smallint unsigned NOT NULL CHECK (\"active_term\" >= 0)"},
          {"notes", "text NOT NULL"},
          {"school_class_id", refers("bigint NULL", "grades_schoolclass")},
          {"school_year_id", refers("bigint NOT NULL", "grades_schoolyear")}},
         {"CONSTRAINT \"unique_class_subject_per_year\" UNIQUE (\"school_year_id\", \"name\", "
          "\"subject\")",
          "CONSTRAINT \"unique_subject_per_school_class\" UNIQUE (\"school_class_id\", "
          "\"subject\")"}},
        {"grades_student",
         {{"id", ID},
          {"first_name", "varchar(80) NOT NULL"},
          {"last_name", "varchar(80) NOT NULL"},
          {"external_id", "varchar(80) NOT NULL"},
          {"email", "varchar(254) NOT NULL"},
          {"photo", "varchar(100) NOT NULL"},
          {"notes", "text NOT NULL"},
          {"is_active", "bool NOT NULL"},
          {"school_class_id", refers("bigint NULL", "grades_schoolclass")}},
         {"CONSTRAINT \"unique_student_name_per_school_class\" UNIQUE (\"school_class_id\", "
          "\"first_name\", \"last_name\")"}},
        {"grades_finalgrade",
         {{"id", ID},
          {"midyear_grade", "smallint unsigned NULL CHECK (\"midyear_grade\" >= 0)"},
          {"final_grade", "smallint unsigned NULL CHECK (\"final_grade\" >= 0)"},
          {"class_group_id", refers("bigint NOT NULL", "grades_classgroup")},
          {"student_id", refers("bigint NOT NULL", "grades_student")}},
         {"CONSTRAINT \"unique_final_grade_per_student_subject\" UNIQUE (\"student_id\", "
          "\"class_group_id\")"}},
        {"grades_studentobservation",
         {{"id", ID},
          {"date", "date NOT NULL"},
          {"text", "text NOT NULL"},
          {"created_at", "datetime NOT NULL"},
          {"class_group_id", refers("bigint NULL", "grades_classgroup")},
          {"student_id", refers("bigint NOT NULL", "grades_student")}},
         {}},
        {"grades_studentsubjectnote",
         {{"id", ID},
          {"notes", "text NOT NULL"},
          {"updated_at", "datetime NOT NULL"},
          {"class_group_id", refers("bigint NOT NULL", "grades_classgroup")},
          {"student_id", refers("bigint NOT NULL", "grades_student")}},
         {"CONSTRAINT \"unique_subject_note_per_student_subject\" UNIQUE (\"student_id\", "
          "\"class_group_id\")"}},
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
         {"CONSTRAINT \"unique_grade_scale_template_name\" UNIQUE (\"name\")"}},
        {"grades_gradecategory",
         {{"id", ID},
          {"name", "varchar(80) NOT NULL"},
          {"weight", "decimal NOT NULL"},
          {"entry_type", "varchar(20) NOT NULL"},
          {"is_active", "bool NOT NULL"},
          {"class_group_id", refers("bigint NOT NULL", "grades_classgroup")},
          {"grade_scale_template_id", refers("bigint NULL", "grades_gradescaletemplate")}},
         {"CONSTRAINT \"unique_category_name_per_class\" UNIQUE (\"class_group_id\", \"name\")"}},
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
          {"class_group_id", refers("bigint NOT NULL", "grades_classgroup")},
          {"category_id", refers("bigint NOT NULL", "grades_gradecategory")}},
         {}},
        {"grades_grade",
         {{"id", ID},
          {"value", "decimal NULL"},
          {"points", "decimal NULL"},
          {"participation_symbol", "varchar(2) NOT NULL"},
          {"comment", "text NOT NULL"},
          {"is_excused", "bool NOT NULL"},
          {"created_at", "datetime NOT NULL"},
          {"updated_at", "datetime NOT NULL"},
          {"assessment_id", refers("bigint NOT NULL", "grades_assessment")},
          {"student_id", refers("bigint NOT NULL", "grades_student")}},
         {"CONSTRAINT \"unique_grade_per_student_assessment\" UNIQUE (\"student_id\", "
          "\"assessment_id\")"}},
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
          {"grade_id", refers("bigint NOT NULL", "grades_grade")}},
         {}},
        {"grades_changelog",
         {{"id", ID},
          {"changed_at", "datetime NOT NULL"},
          {"object_type", "varchar(40) NOT NULL"},
          {"object_id", "bigint unsigned NOT NULL CHECK (\"object_id\" >= 0)"},
          {"object_label", "varchar(200) NOT NULL"},
          {"context", "varchar(200) NOT NULL"},
          {"field_label", "varchar(120) NOT NULL"},
          {"old_value", "text NOT NULL"},
          {"new_value", "text NOT NULL"}},
         {}},
    };
}

// The parts between the outer parentheses of a CREATE TABLE, split at top-level commas.
std::vector<std::string> table_parts(const std::string& sql) {
    // The first opening and the last closing parenthesis enclose the whole body, however many
    // pairs lie between them.
    const auto open = sql.find('(');
    const auto close = sql.rfind(')');
    std::vector<std::string> parts;
    std::string current;
    int depth = 0;
    for (auto i = open + 1; i < close; ++i) {
        const char c = sql[i];
        // Tracks how many parentheses are open. In "a" CHECK ("a" >= 0), UNIQUE ("b", "c") the
        // first comma is at depth 0 and splits, while the one between b and c is at depth 1 and
        // stays in its part.
        depth += c == '(' ? 1 : c == ')' ? -1 : 0;
        if (c == ',' && depth == 0) {
            parts.push_back(current);
            current.clear();
            continue;
        }
        // Drops the spaces after a separating comma; spaces inside a part are kept because the
        // comparison is exact.
        if (!(current.empty() && c == ' ')) {
            current += c;
        }
    }
    // No comma follows the last part, so the loop has not stored it yet.
    parts.push_back(current);
    return parts;
}

std::set<std::string> names_of(db::Connection& database, const std::string& type) {
    std::set<std::string> names;
    auto query =
        database.prepare("SELECT name FROM sqlite_master WHERE type = ? AND sql IS NOT NULL");
    query->bind(1, type);
    while (query->step()) {
        names.insert(std::string(query->text(0)));
    }
    return names;
}

class MigratedDatabase : public ::testing::Test {
  protected:
    void SetUp() override {
        m_database = open_database(m_dir.path() / "pennrix.sqlite3");
        migrate(*m_database);
    }
    long long count(const std::string& table) {
        return query_int(*m_database, "SELECT count(*) FROM " + table);
    }

    TempDir m_dir;
    std::unique_ptr<db::Connection> m_database;
};

TEST_F(MigratedDatabase, TablesHaveExactlyTheDeclaredColumnsAndConstraints) {
    std::set<std::string> expected_names = {"tarven_migrations", "tarven_sessions",
                                            "sqlite_sequence"};
    for (const auto& table : expected_tables()) {
        SCOPED_TRACE(table.name);
        expected_names.insert(table.name);
        const auto sql = query_text(
            *m_database, "SELECT sql FROM sqlite_master WHERE name = '" + table.name + "'");
        ASSERT_FALSE(sql.empty());
        std::vector<std::string> expected_parts;
        for (const auto& [column, declaration] : table.columns) {
            expected_parts.push_back("\"" + column + "\" " + declaration);
        }
        expected_parts.insert(expected_parts.end(), table.constraints.begin(),
                              table.constraints.end());
        EXPECT_EQ(table_parts(sql), expected_parts);
        EXPECT_EQ(
            query_int(*m_database, "SELECT count(*) FROM pragma_table_info('" + table.name + "')"),
            static_cast<long long>(table.columns.size()));
    }
    // The two full-text indexes of the history logs, each with FTS5's own tables beside it.
    for (const std::string text_table : {"history_changelog_text", "history_gradeauditlog_text"}) {
        expected_names.insert(text_table);
        for (const std::string part : {"_config", "_data", "_idx"})
            expected_names.insert(text_table + part);
    }
    EXPECT_EQ(names_of(*m_database, "table"), expected_names);
}

TEST_F(MigratedDatabase, EveryReferenceColumnHasItsHashedIndex) {
    EXPECT_EQ(reference_index_name("grades_grade", "student_id"),
              "grades_grade_student_id_c715344e");

    std::set<std::string> expected = {"changelog_changed_at_idx", "changelog_object_idx",
                                      "gradeauditlog_changed_at_idx",
                                      "tarven_sessions_expire_date_idx"};
    int references = 0;
    for (const auto& table : expected_tables()) {
        for (const auto& [column, declaration] : table.columns) {
            if (declaration.find("REFERENCES") == std::string::npos) {
                continue;
            }
            ++references;
            const auto name =
                table.name + "_" + column + "_" + core::md5_hex(table.name + column).substr(0, 8);
            expected.insert(name);
            EXPECT_EQ(query_text(*m_database, "SELECT group_concat(name) FROM pragma_index_info('" +
                                                  name + "')"),
                      column);
        }
    }
    EXPECT_EQ(references, 17);
    EXPECT_EQ(names_of(*m_database, "index"), expected);
    EXPECT_EQ(
        query_text(*m_database,
                   "SELECT group_concat(name) FROM pragma_index_info('changelog_object_idx')"),
        "object_type,object_id");
}

TEST_F(MigratedDatabase, LedgerListsEachCarriedMigrationOnceAcrossRuns) {
    migrate(*m_database);
    std::vector<std::string> rows;
    auto query =
        m_database->prepare("SELECT app, name, applied FROM tarven_migrations ORDER BY id");
    while (query->step()) {
        rows.push_back(std::string(query->text(0)) + "/" + std::string(query->text(1)));
        EXPECT_TRUE(core::Timestamp::parse_stored(std::string(query->text(2))));
    }
    EXPECT_THAT(rows, ElementsAre("grades/0001_initial", "grades/0002_change_log",
                                  "grades/0003_history_time_indexes",
                                  "grades/0004_history_text_index", "sessions/0001_initial"));
    EXPECT_THAT(applied_migrations(*m_database, "grades"),
                ElementsAre("0001_initial", "0002_change_log", "0003_history_time_indexes",
                            "0004_history_text_index"));
    EXPECT_THAT(carried_migration_names("grades"),
                ElementsAre("0001_initial", "0002_change_log", "0003_history_time_indexes",
                            "0004_history_text_index"));
}

TEST_F(MigratedDatabase, ValuesAreStoredInTheirDocumentedForms) {
    m_database->exec(
        "INSERT INTO grades_gradescaletemplate (name, threshold_1_percent, threshold_2_percent, "
        "threshold_3_percent, threshold_4_percent, point_step, default_max_points, is_default, "
        "created_at, updated_at) VALUES ('0815', '90.00', '12.50', '1.00', '0.25', '0.50', NULL, "
        "1, "
        "'2026-10-06 12:05:09', '2026-10-06 12:05:09.000120')");
    m_database->exec(
        "INSERT INTO grades_schoolyear (name, starts_on, ends_on, is_active) "
        "VALUES ('2026/27', '2026-09-07', '2027-07-02', 0)");
    struct Case {
        const char* expression;
        const char* type;
        const char* text;
    };
    const Case cases[] = {
        {"threshold_1_percent", "integer", "90"},
        {"threshold_2_percent", "real", "12.5"},
        {"threshold_3_percent", "integer", "1"},
        {"threshold_4_percent", "real", "0.25"},
        {"default_max_points", "null", ""},
        {"is_default", "integer", "1"},
        {"name", "text", "0815"},
        {"created_at", "text", "2026-10-06 12:05:09"},
        {"updated_at", "text", "2026-10-06 12:05:09.000120"},
        {"(SELECT starts_on FROM grades_schoolyear)", "text", "2026-09-07"},
        {"(SELECT is_active FROM grades_schoolyear)", "integer", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        const std::string select = std::string("SELECT typeof(") + c.expression + "), " +
                                   c.expression + " FROM grades_gradescaletemplate";
        auto query = m_database->prepare(select);
        ASSERT_TRUE(query->step());
        EXPECT_EQ(std::string(query->text(0)), c.type);
        EXPECT_EQ(std::string(query->text(1)), c.text);
    }
}

TEST_F(MigratedDatabase, IdsAreNeverReusedAfterDeletion) {
    for (const char* name : {"2024/25", "2025/26", "2026/27"}) {
        m_database->exec(std::string("INSERT INTO grades_schoolyear (name, starts_on, ends_on, "
                                     "is_active) VALUES ('") +
                         name + "', '2026-09-07', '2027-07-02', 0)");
    }
    m_database->exec("DELETE FROM grades_schoolyear WHERE id = 3");
    EXPECT_EQ(db::single_int64(*m_database,
                               "INSERT INTO grades_schoolyear (name, starts_on, ends_on, "
                               "is_active) VALUES ('2027/28', '2027-09-06', '2028-07-07', 0) "
                               "RETURNING id"),
              4);
}

TEST_F(MigratedDatabase, UniquenessRulesHoldAndNullClassesDoNotCollide) {
    m_database->exec(
        "INSERT INTO grades_schoolyear (id, name, starts_on, ends_on, is_active) "
        "VALUES (1, '2026/27', '2026-09-07', '2027-07-02', 1)");
    const std::string group =
        "INSERT INTO grades_classgroup (name, subject, active_term, notes, school_class_id, "
        "school_year_id) VALUES ";
    // Two subjects without a class, same subject: only the per-year rule applies.
    m_database->exec(group + "('4a', 'Mathematik', 1, '', NULL, 1)");
    m_database->exec(group + "('4b', 'Mathematik', 1, '', NULL, 1)");
    EXPECT_THROW(m_database->exec(group + "('4a', 'Mathematik', 2, '', NULL, 1)"),
                 db::DatabaseError);

    m_database->exec(
        "INSERT INTO grades_student (id, first_name, last_name, external_id, email, photo, notes, "
        "is_active, school_class_id) VALUES (1, 'Anna', 'Berger', '', '', '', '', 1, NULL)");
    m_database->exec(
        "INSERT INTO grades_gradecategory (id, name, weight, entry_type, is_active, "
        "class_group_id, grade_scale_template_id) VALUES (1, 'Schularbeit', '2.00', 'note', 1, 1, "
        "NULL)");
    m_database->exec(
        "INSERT INTO grades_assessment (id, title, date, term, weight, max_points, point_step, "
        "threshold_1_percent, threshold_2_percent, threshold_3_percent, threshold_4_percent, "
        "notes, class_group_id, category_id) VALUES (1, '1. SA', '2026-10-06', 1, '1.00', NULL, "
        "'0.50', '89.00', '76.00', '63.00', '50.00', '', 1, 1)");
    const std::string grade =
        "INSERT INTO grades_grade (value, points, participation_symbol, comment, is_excused, "
        "created_at, updated_at, assessment_id, student_id) VALUES ('2.00', NULL, '', '', 0, "
        "'2026-10-06 12:00:00', '2026-10-06 12:00:00', 1, 1)";
    m_database->exec(grade);
    try {
        m_database->exec(grade);
        ADD_FAILURE() << "second grade for the same student and assessment was stored";
    } catch (const db::DatabaseError& error) {
        EXPECT_EQ(error.sqlite_code(), SQLITE_CONSTRAINT_UNIQUE);
    }
}

// Small migrations in a table of their own, to watch the runner rather than the real schema.
Migration table_migration(const char* name, std::vector<MigrationName> dependencies,
                          std::vector<std::string> extra = {}) {
    // Each migration creates a table named after itself, "0002" giving t_0002, so the tables
    // present afterwards show which migrations took effect. Applying one twice would fail because
    // its table already exists.
    Migration migration{"test",
                        name,
                        std::move(dependencies),
                        {std::string("CREATE TABLE \"t_") + name + "\" (x)"}};
    // The extra statements follow the CREATE TABLE, so a failing one strikes when the table has
    // already been made.
    migration.statements.insert(migration.statements.end(), extra.begin(), extra.end());
    return migration;
}

std::vector<std::string> ledger(db::Connection& database) {
    return applied_migrations(database, "test");
}

TEST(RunMigrations, AppliesInDependencyOrderAndIgnoresUnknownLedgerNames) {
    TempDir dir;
    auto database = open_database(dir.path() / "pennrix.sqlite3");
    // Puts 0001 into the ledger first, so that the longer list below contains one migration that
    // is already applied.
    run_migrations(*database, {table_migration("0001", {})});
    database->exec(
        "INSERT INTO tarven_migrations (app, name, applied) "
        "VALUES ('test', '0009_from_elsewhere', '2026-01-01 00:00:00')");

    // The list runs against its dependencies: 0003 needs 0002, which needs 0001. Taken in list
    // order, 0003 would come first.
    run_migrations(*database,
                   {table_migration("0003", {{"test", "0002"}}),
                    table_migration("0002", {{"test", "0001"}}), table_migration("0001", {})});
    // 0001 appears once, from the first run. The row inserted by hand keeps its place, and the two
    // new migrations follow in dependency order.
    EXPECT_THAT(ledger(*database), ElementsAre("0001", "0009_from_elsewhere", "0002", "0003"));

    // 0004 is neither in the list nor in the ledger, so no order can satisfy 0005. This is
    // reported as a logic error and not as a MigrationFailed.
    EXPECT_THROW(run_migrations(*database, {table_migration("0005", {{"test", "0004"}})}),
                 std::logic_error);
}

TEST(RunMigrations, FailingMigrationRollsBackItselfOnlyAndEndsTheRun) {
    TempDir dir;
    auto database = open_database(dir.path() / "pennrix.sqlite3");
    const std::vector<Migration> migrations = {
        table_migration("0001", {}),
        table_migration("0002", {{"test", "0001"}}, {"INSERT INTO missing_table VALUES (1)"}),
        table_migration("0003", {}),
    };
    try {
        run_migrations(*database, migrations);
        ADD_FAILURE() << "the failing migration was not reported";
    } catch (const MigrationFailed& error) {
        EXPECT_THAT(error.what(), ::testing::HasSubstr("test.0002"));
    }
    EXPECT_THAT(ledger(*database), ElementsAre("0001"));
    EXPECT_TRUE(database->table_exists("t_0001"));
    EXPECT_FALSE(database->table_exists("t_0002"));
    EXPECT_FALSE(database->table_exists("t_0003"));
    EXPECT_EQ(sqlite3_get_autocommit(database->sqlite_handle()), 1);
}

TEST(Migrate, BringsAPartlyMigratedDatabaseUpToDate) {
    TempDir dir;
    auto database = open_database(dir.path() / "pennrix.sqlite3");
    run_migrations(*database, {carried_migrations().front()});
    EXPECT_FALSE(database->table_exists("grades_changelog"));
    migrate(*database);
    EXPECT_TRUE(database->table_exists("grades_changelog"));
    EXPECT_THAT(applied_migrations(*database, "grades"),
                ElementsAre("0001_initial", "0002_change_log", "0003_history_time_indexes",
                            "0004_history_text_index"));
}

// On the server the text index needs the trigram extension. A database's owner may create it
// (it is a trusted extension); a user who may not is told in German what to do.
TEST(PostgresMigrations, TheTrigramExtensionIsCreatedByTheOwnerAndExplainedToOthers) {
    TempDir dir;
    pennrix::testing::TestDatabase server(dir.path() / "unused.sqlite3");
    if (!server.on_postgres())
        GTEST_SKIP() << "runs with the server engine";
    auto database = server.open();
    const std::string suffix =
        std::to_string(::getpid()) + "_" + core::ascii_lower(core::random_alphanumeric(6));
    const std::string owner = "pennrix_owner_" + suffix;
    const std::string outsider = "pennrix_outsider_" + suffix;
    const std::string name = query_text(*database, "SELECT current_database()");
    const std::string superuser = query_text(*database, "SELECT current_user");
    database->exec("CREATE ROLE " + owner + " NOSUPERUSER NOLOGIN");
    database->exec("CREATE ROLE " + outsider + " NOSUPERUSER NOLOGIN");
    database->exec("ALTER DATABASE \"" + name + "\" OWNER TO " + owner);

    const auto& migrations = carried_migrations();
    const auto text_index = std::find_if(migrations.begin(), migrations.end(), [](const auto& m) {
        return m.name == "0004_history_text_index";
    });
    ASSERT_NE(text_index, migrations.end());
    database->exec("SET ROLE " + outsider);
    try {
        database->exec(text_index->statements_for(Engine::postgres).front());
        ADD_FAILURE() << "an outsider created the extension";
    } catch (const DatabaseError& error) {
        EXPECT_THAT(error.what(),
                    ::testing::HasSubstr("Die PostgreSQL-Erweiterung „pg_trgm“ fehlt"));
        EXPECT_THAT(error.what(), ::testing::HasSubstr("„CREATE EXTENSION pg_trgm;“"));
    }
    database->exec("RESET ROLE");

    database->exec("SET ROLE " + owner);
    migrate(*database);
    EXPECT_EQ(query_int(*database, "SELECT count(*) FROM pg_extension WHERE extname = 'pg_trgm'"),
              1);
    database->exec("RESET ROLE");
    database->exec("REASSIGN OWNED BY " + owner + " TO " + superuser);
    database->exec("DROP ROLE " + owner);
    database->exec("DROP ROLE " + outsider);
}

}  // namespace
}  // namespace pennrix::db
