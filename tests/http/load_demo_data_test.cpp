// The real `pennrix load_demo_data`: help, refusal, loading and replacing, with exit statuses.
#include <gtest/gtest.h>
#include "db/connection.h"
#include "db/sqlite_engine.h"

#include <filesystem>
#include <regex>

#include "child_process.h"
#include "support/test_files.h"

namespace pennrix::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class LoadDemoDataTest : public ::testing::Test {
  protected:
    // Just a path: nothing in this fixture creates the folder, so a first run starts without it.
    fs::path data_dir() const { return m_dir.path() / "daten"; }

    ProcessResult run(const std::vector<std::string>& arguments, bool demo_mode = false) {
        std::vector<std::string> command = {"load_demo_data"};
        command.insert(command.end(), arguments.begin(), arguments.end());
        ChildProcess process(PENNRIX_BINARY,
                             {{"PENNRIX_DATA_DIR", data_dir().string()},
                              {"PENNRIX_DEMO_MODE", demo_mode ? "1" : "0"}},
                             command);
        return process.finish(120s);
    }

    std::string query(const std::string& sql) {
        auto database_file =
            db::open_sqlite((data_dir() / "pennrix.sqlite3").string(), SQLITE_OPEN_READONLY, 0);
        db::Connection& database = *database_file;
        auto statement = database.prepare(sql);
        statement->step();
        return std::string(statement->text(0));
    }

    TempDir m_dir{"pennrix-load-demo"};
};

TEST_F(LoadDemoDataTest, HelpAndUnknownOptions) {
    const ProcessResult help = run({"--help"});
    EXPECT_EQ(help.exit_status, 0);
    EXPECT_NE(help.out.find(
                  "Legt fiktive Beispieldaten für die Demo an (mit --reset vorher alles löschen)."),
              std::string::npos);
    EXPECT_NE(help.out.find("--reset     Vorhandene Daten vorher löschen."), std::string::npos);

    // A wrong option ends with 2, while the refusal to overwrite data further down ends with 1.
    // The file check afterwards covers the help run too: neither run may have created a database.
    const ProcessResult unknown = run({"--alles"});
    EXPECT_EQ(unknown.exit_status, 2);
    EXPECT_NE(unknown.err.find("Unbekannte Option: --alles"), std::string::npos);
    EXPECT_FALSE(fs::exists(data_dir() / "pennrix.sqlite3"));
}

TEST_F(LoadDemoDataTest, LoadsOnceRefusesWithoutResetAndReplacesWithIt) {
    const ProcessResult first = run({});
    ASSERT_EQ(first.exit_status, 0) << first.err;
    std::smatch counts;
    ASSERT_TRUE(std::regex_search(
        first.out, counts, std::regex(R"(Demo geladen: 6 Klassen, (\d+) Schüler, (\d+) Noten\.)")))
        << first.out;
    EXPECT_GE(std::stoi(counts[1]), 96);
    EXPECT_GT(std::stoi(counts[2]), 1000);
    EXPECT_EQ(query("SELECT COUNT(*) FROM grades_schoolyear WHERE is_active"), "1");
    EXPECT_EQ(query("SELECT COUNT(*) FROM grades_grade"), counts[2].str());

    // A demo visitor renames a student.
    {
        auto database_file =
            db::open_sqlite((data_dir() / "pennrix.sqlite3").string(), SQLITE_OPEN_READWRITE, 0);
        db::Connection& database = *database_file;
        database.exec("UPDATE grades_student SET first_name = 'Geändert' WHERE id = 1");
    }
    const ProcessResult refused = run({});
    EXPECT_EQ(refused.exit_status, 1);
    EXPECT_NE(refused.err.find("Es gibt schon Daten. Mit --reset werden sie ersetzt."),
              std::string::npos);
    EXPECT_EQ(refused.out.find("Demo geladen"), std::string::npos);
    EXPECT_EQ(query("SELECT COUNT(*) FROM grades_student WHERE first_name = 'Geändert'"), "1");

    // The copies the day's deletions left: the teacher's own program keeps them.
    const fs::path deletion_copy =
        data_dir() / "backups" / "vor-loeschen-student-2026-10-06_14-05-09.sqlite3";
    const fs::path import_copy =
        data_dir() / "backups" / "vor-datenuebernahme-2026-10-06_14-05-09.sqlite3";
    write_file(deletion_copy, "Kopie");
    write_file(import_copy, "Kopie");
    const ProcessResult replaced = run({"--reset"});
    ASSERT_EQ(replaced.exit_status, 0) << replaced.err;
    EXPECT_NE(replaced.out.find("Demo geladen: 6 Klassen, "), std::string::npos) << replaced.out;
    EXPECT_EQ(query("SELECT COUNT(*) FROM grades_student WHERE first_name = 'Geändert'"), "0");
    EXPECT_EQ(query("SELECT COUNT(*) FROM grades_schoolyear"), "2");
    EXPECT_TRUE(fs::exists(deletion_copy));

    // The public demo's nightly reload takes the deletions' copies along.
    const ProcessResult nightly = run({"--reset"}, true);
    ASSERT_EQ(nightly.exit_status, 0) << nightly.err;
    EXPECT_FALSE(fs::exists(deletion_copy));
    EXPECT_TRUE(fs::exists(import_copy));
}

}  // namespace
}  // namespace pennrix::testing
