// A migrated database in a temporary folder and a few builders for the records tests.
#pragma once

#include <gtest/gtest.h>
#include "db/connection.h"

#include <filesystem>
#include <memory>
#include <string>

#include "core/date_time.h"
#include "core/decimal.h"
#include "db/migrations.h"
#include "records/assessment_repository.h"
#include "records/class_group_repository.h"
#include "records/grade_category_repository.h"
#include "records/grade_repository.h"
#include "records/school_class_repository.h"
#include "records/school_year_repository.h"
#include "records/student_repository.h"
#include "support/test_database.h"
#include "support/test_files.h"

namespace pennrix::records::testing {

// Throws on text that does not parse, so a typing error in a test shows up with the text in
// question instead of as an empty value.
inline core::Decimal dec(const std::string& text) {
    auto value = core::Decimal::parse(text);
    if (!value)
        throw std::invalid_argument("not a decimal: " + text);
    return *value;
}

// Expects a well-formed ISO date, as the parse result is used directly.
inline core::Date day(const std::string& iso) {
    return *core::Date::parse_iso(iso);
}

// A fresh migrated database file per test, with builders that save records with defaults.
class RecordsTest : public ::testing::Test {
  public:
    db::Connection& db() { return *m_db; }

  protected:
    RecordsTest() : m_database(database_path()), m_db(m_database.open()) { db::migrate(*m_db); }

    std::filesystem::path database_path() const { return m_dir.path() / "pennrix.sqlite3"; }
    // The suite runs on the server engine, where the file's stored forms do not apply.
    bool on_postgres() const { return m_database.on_postgres(); }
    // A second connection to the test's database, as another request would open it.
    std::unique_ptr<db::Connection> open_another_connection() const { return m_database.open(); }

    std::int64_t count(const std::string& table) {
        // The table name comes from the test itself, never from data.
        auto query = m_db->prepare("SELECT COUNT(*) FROM " + table);
        query->step();
        return query->int64(0);
    }

    SchoolYear add_year(const std::string& name, const std::string& starts_on,
                        bool active = false) {
        SchoolYear year;
        year.name = name;
        year.starts_on = day(starts_on);
        // The year ends on the day it starts; a test that depends on the end date has to set its
        // own.
        year.ends_on = day(starts_on);
        year.is_active = active;
        SchoolYearRepository(*m_db).save(year);
        return year;
    }

    SchoolClass add_class(std::int64_t year_id, const std::string& name) {
        SchoolClass school_class;
        school_class.school_year_id = year_id;
        school_class.name = name;
        SchoolClassRepository(*m_db).save(school_class);
        return school_class;
    }

    // The name and school year are not set here, because save takes them from the class.
    ClassGroup add_subject(std::int64_t class_id, const std::string& subject) {
        ClassGroup group;
        group.school_class_id = class_id;
        group.subject = subject;
        ClassGroupRepository(*m_db).save(group);
        return group;
    }

    // Pass std::nullopt for a student without a class. Like the other builders, it returns the
    // record with the id that save filled in.
    Student add_student(std::optional<std::int64_t> class_id, const std::string& last_name,
                        const std::string& first_name) {
        Student student;
        student.school_class_id = class_id;
        student.last_name = last_name;
        student.first_name = first_name;
        StudentRepository(*m_db).save(student);
        return student;
    }

    GradeCategory add_category(std::int64_t group_id, const std::string& name,
                               EntryType type = EntryType::POINTS) {
        GradeCategory category;
        category.class_group_id = group_id;
        category.name = name;
        category.entry_type = type;
        GradeCategoryRepository(*m_db).save(category);
        return category;
    }

    Assessment add_assessment(const GradeCategory& category, const std::string& title,
                              const std::string& date = "2025-10-01") {
        Assessment assessment;
        // The subject is taken from the category, since save refuses an assessment whose category
        // belongs to another subject. Weight, maximum points and thresholds keep the record's
        // defaults.
        assessment.class_group_id = category.class_group_id;
        assessment.category_id = category.id;
        assessment.title = title;
        assessment.date = day(date);
        AssessmentRepository(*m_db).save(assessment);
        return assessment;
    }

    // Without a value the grade is saved as not entered, which is enough for tests on order or
    // deletion.
    Grade add_grade(std::int64_t student_id, std::int64_t assessment_id,
                    std::optional<core::Decimal> value = std::nullopt) {
        Grade grade;
        grade.student_id = student_id;
        grade.assessment_id = assessment_id;
        grade.value = value;
        GradeRepository(*m_db).save(grade);
        return grade;
    }

  private:
    pennrix::testing::TempDir m_dir{"pennrix-records"};
    pennrix::testing::TestDatabase m_database;
    std::unique_ptr<db::Connection> m_db;
};

}  // namespace pennrix::records::testing
