// Builders for the services tests: a migrated database with a class, its subjects, categories,
// assessments and results.
#pragma once

#include <random>
#include <span>
#include <string>

#include "db/statement_counter.h"
#include "records/grade_repository.h"
#include "unit/records/records_test_support.h"

namespace pennrix::services::testing {

using records::testing::day;
using records::testing::dec;

class ServicesTest : public records::testing::RecordsTest {
  protected:
    records::GradeCategory category(std::int64_t group_id, const std::string& name,
                                    records::EntryType type = records::EntryType::NOTE,
                                    const std::string& weight = "1.00", bool active = true) {
        records::GradeCategory made;
        made.class_group_id = group_id;
        made.name = name;
        made.entry_type = type;
        made.weight = dec(weight);
        made.is_active = active;
        records::GradeCategoryRepository(db()).save(made);
        return made;
    }

    records::Assessment assessment(const records::GradeCategory& in, const std::string& weight,
                                   records::Term term = records::Term::FIRST,
                                   std::optional<std::string> max_points = std::nullopt) {
        records::Assessment made;
        made.class_group_id = in.class_group_id;
        made.category_id = in.id;
        // The counter keeps titles distinct within one test; the first is "Leistung 1".
        made.title = "Leistung " + std::to_string(++m_titles);
        made.date = day("2025-10-01");
        made.term = term;
        made.weight = dec(weight);
        // Without max_points the field stays unset, and a points result then has nothing to be
        // measured against, so it gets no computed grade.
        if (max_points)
            made.max_points = dec(*max_points);
        records::AssessmentRepository(db()).save(made);
        return made;
    }

    // A result as the grade entry stores it: a grade ("2.0"), points, a symbol, excused.
    records::Grade result(std::int64_t student_id, std::int64_t assessment_id,
                          std::optional<std::string> value, std::string symbol = "",
                          std::optional<std::string> points = std::nullopt, bool excused = false) {
        records::Grade grade;
        grade.student_id = student_id;
        grade.assessment_id = assessment_id;
        // An absent value leaves the grade unset, which is not the same as an entered one; the
        // points below work alike.
        if (value)
            grade.value = dec(*value);
        if (points)
            grade.points = dec(*points);
        grade.participation_symbol = symbol;
        grade.is_excused = excused;
        records::GradeRepository(db()).save(grade);
        return grade;
    }

    // Random results for the students in the subject: `category_count` categories of every entry
    // type (about one in five inactive), each with `assessment_count` assessments in both terms,
    // and results of every kind (grades by hand, points with and without maximum, symbols,
    // excused, empty, none at all).
    void fill_randomly(std::mt19937& random, std::int64_t group_id,
                       std::span<const records::Student> students, int category_count,
                       int assessment_count) {
        auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
        const char* symbols[] = {"+", "+~", "~", "~-", "-", ""};
        const char* names[] = {"Zeugnis", "arbeit", "Übung", "Ähnlich", "Mitarbeit", "Test"};
        for (int c = 0; c < category_count; ++c) {
            auto type = static_cast<records::EntryType>(pick(3));
            auto made = category(group_id, names[c % 6], type,
                                 std::to_string(1 + pick(4)) + "." + std::to_string(pick(10)) + "0",
                                 pick(5) != 0);
            for (int a = 0; a < assessment_count; ++a) {
                auto work =
                    assessment(made, std::to_string(1 + pick(7)) + "." + std::to_string(pick(100)),
                               pick(2) ? records::Term::FIRST : records::Term::SECOND,
                               type == records::EntryType::POINTS && pick(5)
                                   ? std::optional<std::string>("47.00")
                                   : std::nullopt);
                for (const records::Student& student : students) {
                    if (pick(6) == 0)
                        continue;
                    std::optional<std::string> value;
                    if (pick(2))
                        value = std::to_string(1 + pick(5)) + ".0";
                    result(student.id, work.id, value, symbols[pick(6)],
                           std::to_string(pick(48)) + ".50", pick(8) == 0);
                }
            }
        }
    }

    void run_sql(const std::string& sql) { db().exec(sql); }

  private:
    int m_titles = 0;
};

using db::StatementCounter;

}  // namespace pennrix::services::testing
