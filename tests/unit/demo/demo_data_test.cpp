// The demo data set in a real database: sizes, dates, terms, reproducibility, refusal and reset.
#include "demo/demo_data.h"

#include <gtest/gtest.h>
#include "db/connection.h"

#include <memory>
#include <set>

#include "db/migrations.h"
#include "demo/demo_builder.h"
#include "records/student_repository.h"
#include "support/test_files.h"

namespace pennrix::demo {
namespace {

core::Date day(const char* iso) {
    return *core::Date::parse_iso(iso);
}

// A migrated database of its own in a temporary folder.
class DemoDatabase {
  public:
    DemoDatabase() : m_db(db::open_database(m_dir.path() / "pennrix.sqlite3")) {
        db::migrate(*m_db);
    }
    db::Connection& operator*() { return *m_db; }

    std::int64_t count(const std::string& sql) {
        auto query = m_db->prepare(sql);
        query->step();
        return query->int64(0);
    }
    std::int64_t rows(const std::string& table) { return count("SELECT COUNT(*) FROM " + table); }
    std::vector<std::string> column(const std::string& sql) {
        auto query = m_db->prepare(sql);
        std::vector<std::string> values;
        while (query->step())
            values.push_back(std::string(query->text(0)));
        return values;
    }

    // Every generated fact, named by its place instead of its id, in a fixed order.
    std::vector<std::string> content() {
        // Each SELECT joins one row into a single string that starts with its kind, so all tables
        // fit into one column and ORDER BY 1 makes the result independent of insertion order.
        // Nullable columns go through ifnull because || with a NULL operand yields NULL, which
        // would wipe out the whole row's text. A new generated column must be added here, or the
        // comparisons of whole data sets will not notice it.
        return column(R"(
            SELECT 'profile|' || teacher_first_name || '|' || teacher_last_name || '|' || school_name
              FROM grades_schoolprofile
            UNION ALL SELECT 'template|' || name || '|' || threshold_1_percent || '|' ||
                   threshold_4_percent || '|' || point_step || '|' || default_max_points || '|' ||
                   is_default FROM grades_gradescaletemplate
            UNION ALL SELECT 'year|' || name || '|' || starts_on || '|' || ends_on || '|' || is_active
              FROM grades_schoolyear
            UNION ALL SELECT 'subject|' || g.name || '|' || g.subject || '|' || g.active_term
              FROM grades_classgroup g
            UNION ALL SELECT 'student|' || c.name || '|' || s.last_name || '|' || s.first_name || '|' ||
                   s.email || '|' || s.is_active
              FROM grades_student s JOIN grades_schoolclass c ON c.id = s.school_class_id
            UNION ALL SELECT 'assessment|' || g.name || '|' || g.subject || '|' || a.title || '|' ||
                   a.date || '|' || a.term || '|' || ifnull(a.max_points, '') || '|' || a.point_step
              FROM grades_assessment a JOIN grades_classgroup g ON g.id = a.class_group_id
            UNION ALL SELECT 'grade|' || g.name || '|' || g.subject || '|' || a.title || '|' ||
                   s.last_name || '|' || s.first_name || '|' || ifnull(r.value, '') || '|' ||
                   ifnull(r.points, '') || '|' || r.participation_symbol || '|' || r.comment || '|' ||
                   r.is_excused
              FROM grades_grade r JOIN grades_assessment a ON a.id = r.assessment_id
              JOIN grades_classgroup g ON g.id = a.class_group_id
              JOIN grades_student s ON s.id = r.student_id
            UNION ALL SELECT 'final|' || g.name || '|' || g.subject || '|' || s.last_name || '|' ||
                   s.first_name || '|' || ifnull(f.midyear_grade, '') || '|' || ifnull(f.final_grade, '')
              FROM grades_finalgrade f JOIN grades_classgroup g ON g.id = f.class_group_id
              JOIN grades_student s ON s.id = f.student_id
            UNION ALL SELECT 'observation|' || s.last_name || '|' || s.first_name || '|' || o.date ||
                   '|' || o.text || '|' || ifnull(o.class_group_id, '')
              FROM grades_studentobservation o JOIN grades_student s ON s.id = o.student_id
            ORDER BY 1)");
    }

  private:
    pennrix::testing::TempDir m_dir{"pennrix-demo"};
    std::unique_ptr<db::Connection> m_db;
};

TEST(DemoData, AFullSchoolYearHasTheSizesAndShapeOfTheDataSet) {
    DemoDatabase db;
    // 15 March 2027 lies in the school year 2026/27 and after its term break, so the set holds one
    // finished year and one that is already in its second term.
    const DemoCounts counts = load_demo_data(*db, false, day("2027-03-15"));

    EXPECT_EQ(db.rows("grades_schoolyear"), 2);
    EXPECT_EQ(db.rows("grades_schoolclass"), 6);
    // The next two sizes follow from the 10 subjects: 4 categories each make 40, and 17
    // assessments each make 170.
    EXPECT_EQ(db.rows("grades_classgroup"), 10);
    EXPECT_EQ(db.rows("grades_gradecategory"), 40);
    EXPECT_EQ(db.rows("grades_assessment"), 170);
    EXPECT_EQ(db.rows("grades_studentobservation"), 12);
    // Loading must leave both log tables empty, so a fresh demo does not begin with a history of
    // its own creation.
    EXPECT_EQ(db.rows("grades_gradeauditlog"), 0);
    EXPECT_EQ(db.rows("grades_changelog"), 0);
    EXPECT_EQ(counts.classes, 6);
    // The returned counts are held against the rows really stored, so a count kept separately from
    // the inserts cannot drift unnoticed.
    EXPECT_EQ(counts.students, db.rows("grades_student"));
    EXPECT_EQ(counts.results, db.rows("grades_grade"));
    // Six classes of 16 to 22 students give 6 × 16 = 96 and 6 × 22 = 132.
    EXPECT_GE(counts.students, 96);
    EXPECT_LE(counts.students, 132);

    // Each roster sits in a class pair: the same names in both years.
    EXPECT_EQ(db.column("SELECT group_concat(first_name || ' ' || last_name, ',') FROM (SELECT * "
                        "FROM grades_student WHERE school_class_id = (SELECT id FROM "
                        "grades_schoolclass WHERE name = '1AK') ORDER BY id)"),
              db.column("SELECT group_concat(first_name || ' ' || last_name, ',') FROM (SELECT * "
                        "FROM grades_student WHERE school_class_id = (SELECT id FROM "
                        "grades_schoolclass WHERE name = '2AK') ORDER BY id)"));
    // One row per class, so a class that is too small cannot hide behind a larger one as it could
    // in the total.
    for (const auto& size :
         db.column("SELECT COUNT(*) FROM grades_student GROUP BY school_class_id")) {
        EXPECT_GE(std::stoi(size), 16);
        EXPECT_LE(std::stoi(size), 22);
    }
    // 17 results per student and subject; final grades for every student of the 5 earlier subjects.
    EXPECT_EQ(counts.results,
              17 * db.count("SELECT COUNT(*) FROM grades_student s JOIN grades_classgroup g ON "
                            "g.school_class_id = s.school_class_id"));
    // The join over the subject's year counts each student once per subject of 2025/26. The
    // running year must add no final grades, or the totals would differ.
    EXPECT_EQ(db.rows("grades_finalgrade"),
              db.count("SELECT COUNT(*) FROM grades_student s JOIN grades_classgroup g ON "
                       "g.school_class_id = s.school_class_id JOIN grades_schoolyear y ON y.id = "
                       "g.school_year_id WHERE y.name = '2025/26'"));
    // A missing midyear grade passes: NULL NOT BETWEEN 1 AND 5 is NULL, not true, so WHERE drops
    // the row. The final grade has to exist, which is why it needs the separate IS NULL test.
    EXPECT_EQ(db.count("SELECT COUNT(*) FROM grades_finalgrade WHERE midyear_grade NOT BETWEEN 1 "
                       "AND 5 OR final_grade NOT BETWEEN 1 AND 5 OR final_grade IS NULL"),
              0);
    EXPECT_EQ(db.column("SELECT name || ':' || is_active FROM grades_schoolyear ORDER BY name"),
              (std::vector<std::string>{"2025/26:0", "2026/27:1"}));
    // After 10 February the running year's subjects are in the second term, the last year's not.
    EXPECT_EQ(db.column("SELECT y.name || ':' || group_concat(DISTINCT g.active_term) FROM "
                        "grades_classgroup g JOIN grades_schoolyear y ON y.id = g.school_year_id "
                        "GROUP BY y.name ORDER BY y.name"),
              (std::vector<std::string>{"2025/26:1", "2026/27:2"}));
    // Results: about 4 % excused, points in half steps within the maximum, the rest filled.
    const auto excused = db.count("SELECT COUNT(*) FROM grades_grade WHERE is_excused");
    // The bounds are 2 % and about 6.7 % of the results, wide enough for a random share around 4 %
    // and still narrow enough to notice a wrong rate.
    EXPECT_GT(excused, counts.results / 50);
    EXPECT_LT(excused, counts.results / 15);
    // Counts the offending rows. Doubling turns half steps into whole numbers: 17.5 gives 35 and
    // passes, 17.3 gives 34.6, which differs from its integer cast 34. Missing points need their
    // own test because a comparison with NULL is never true.
    EXPECT_EQ(db.count("SELECT COUNT(*) FROM grades_grade r JOIN grades_assessment a ON a.id = "
                       "r.assessment_id WHERE NOT r.is_excused AND a.max_points IS NOT NULL AND "
                       "(r.points IS NULL OR r.points > a.max_points OR r.points * 2 <> "
                       "CAST(r.points * 2 AS INTEGER))"),
              0);
    // ISO dates sort as text in calendar order, so a string comparison is enough. The limit is the
    // day before the load date: nothing may be dated today or later.
    EXPECT_EQ(db.count("SELECT COUNT(*) FROM grades_assessment WHERE date > '2027-03-14'"), 0);
    EXPECT_EQ(
        db.column("SELECT teacher_last_name || ' / ' || school_name FROM grades_schoolprofile"),
        (std::vector<std::string>{"Lindner (Demo) / Handelsakademie Musterstadt (Demo)"}));
}

TEST(DemoData, TheDateDecidesTheCurrentSchoolYearAndItsSpread) {
    struct Case {
        const char* today;
        const char* current_year;
        std::set<std::string> current_dates;  // empty: not checked
        int current_active_term;
    };
    // The cases sit on both sides of the two switches: 31 August and 1 September for the current
    // year, 9 and 10 February for the active term. On 31 August 2026 the year 2025/26 is still
    // current and long past its break, hence term 2.
    const Case cases[] = {
        {"2026-08-31", "2025/26", {}, 2},
        {"2026-09-01", "2026/27", {"2026-09-11", "2026-09-12"}, 1},
        {"2026-09-12", "2026/27", {"2026-09-11", "2026-09-12"}, 1},
        {"2027-02-09", "2026/27", {}, 1},
        {"2027-02-10", "2026/27", {}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.today);
        // A new database per case, because a second load without reset into the same one would be
        // refused.
        DemoDatabase db;
        load_demo_data(*db, false, day(c.today));
        EXPECT_EQ(db.column("SELECT name FROM grades_schoolyear WHERE is_active"),
                  std::vector<std::string>{c.current_year});
        // Used as a scalar subquery, which takes a single row. The check above makes sure that
        // exactly one year is active.
        const std::string current = "(SELECT id FROM grades_schoolyear WHERE is_active)";
        const auto dates = db.column(
            "SELECT DISTINCT a.date FROM grades_assessment a JOIN grades_classgroup g ON g.id = "
            "a.class_group_id WHERE g.school_year_id = " +
            current + " ORDER BY 1");
        if (!c.current_dates.empty()) {
            EXPECT_EQ(std::set<std::string>(dates.begin(), dates.end()), c.current_dates);
        }
        // DISTINCT compared with a one-element list demands that all subjects of the year share
        // the same term.
        EXPECT_EQ(db.column("SELECT DISTINCT active_term FROM grades_classgroup WHERE "
                            "school_year_id = " +
                            current),
                  std::vector<std::string>{std::to_string(c.current_active_term)});
        // The other year's subjects stay at term 1 whatever the date, even when the current year
        // has moved on to term 2.
        EXPECT_EQ(db.column("SELECT DISTINCT active_term FROM grades_classgroup WHERE "
                            "school_year_id <> " +
                            current),
                  std::vector<std::string>{"1"});
    }
}

TEST(DemoData, TheSameDateGivesTheSameRowsAndAnotherDateOtherDates) {
    DemoDatabase first;
    DemoDatabase second;
    DemoDatabase later;
    load_demo_data(*first, false, day("2026-11-20"));
    load_demo_data(*second, false, day("2026-11-20"));
    // One day later stretches the spread of the running year, so some assessment dates must move.
    // The inequality below needs only one differing row.
    load_demo_data(*later, false, day("2026-11-21"));
    const auto content = first.content();
    // Keeps the equality below from passing on two empty or nearly empty lists.
    EXPECT_GT(content.size(), 2000u);
    EXPECT_EQ(content, second.content());
    EXPECT_NE(content, later.content());
}

TEST(DemoData, WithoutResetExistingDataRefuseAndWithResetTheyAreReplaced) {
    DemoDatabase db;
    load_demo_data(*db, false, day("2026-11-20"));
    const auto generated = db.content();
    // A visitor edits a student.
    records::StudentRepository students(*db);
    auto student = students.list().front();
    student.first_name = "Geändert";
    students.save(student);
    // Taken after the edit so that the refused load can be compared with the changed state.
    // Comparing with the generated rows would not show whether the visitor's change survived.
    const auto edited = db.content();

    EXPECT_THROW(
        {
            try {
                // The inner try checks the message and then throws again. Without the rethrow
                // EXPECT_THROW would see no exception and fail.
                load_demo_data(*db, false, day("2026-11-20"));
            } catch (const DemoDataRefused& refusal) {
                EXPECT_STREQ(refusal.what(),
                             "Es gibt schon Daten. Mit --reset werden sie ersetzt.");
                throw;
            }
        },
        DemoDataRefused);
    EXPECT_EQ(db.content(), edited);

    // The same date makes the rebuilt rows equal to the first load, so this one comparison shows
    // both that the edit is gone and that no old rows remain beside the new ones.
    load_demo_data(*db, true, day("2026-11-20"));
    EXPECT_EQ(db.content(), generated);
    EXPECT_EQ(db.rows("grades_schoolyear"), 2);
}

TEST(DemoData, AFailureRollsBackTheWholeReset) {
    DemoDatabase db;
    load_demo_data(*db, false, day("2026-11-20"));
    const auto before = db.content();
    // The very last step of the build fails.
    (*db).exec(
        "CREATE TRIGGER fail_observations BEFORE INSERT ON grades_studentobservation "
        "BEGIN SELECT RAISE(ABORT, 'kaputt'); END");
    // The trigger aborts the insert only after the old rows have been deleted and the new ones
    // built. The other date matters: had the new data been kept, its assessment dates would differ
    // from those in the first content. Any std::exception will do, because the error comes from
    // the database and not from a refusal.
    EXPECT_THROW(load_demo_data(*db, true, day("2026-12-01")), std::exception);
    EXPECT_EQ(db.content(), before);
}

TEST(DemoData, ATemplateOfTheSameNameWithoutYearsRefusesUnchanged) {
    DemoDatabase db;
    (*db).exec(
        "INSERT INTO grades_gradescaletemplate (name, threshold_1_percent, "
        "threshold_2_percent, threshold_3_percent, threshold_4_percent, point_step, "
        "is_default, created_at, updated_at) VALUES ('Schularbeit Standard', 90, 80, 65, "
        "50, 1, 1, '2026-01-01 00:00:00', '2026-01-01 00:00:00')");
    // No school year exists here, so an existing template name alone has to lead to the refusal.
    // The two counts below show that neither a year nor a second template was written before it.
    EXPECT_THROW(load_demo_data(*db, false, day("2026-11-20")), DemoDataRefused);
    EXPECT_EQ(db.rows("grades_schoolyear"), 0);
    EXPECT_EQ(db.rows("grades_gradescaletemplate"), 1);
}

TEST(DemoData, WholeGradesRoundHalvesUpAndStayOnTheScale) {
    // 2.50 tells the rounding rules apart: halves up give 3, halves to even would give 2. 0.40
    // rounds to 0 and is lifted to 1, 5.60 rounds to 6 and is lowered to 5.
    const std::pair<const char*, std::optional<std::int64_t>> cases[] = {
        {"2.49", 2}, {"2.50", 3}, {"1.00", 1}, {"4.51", 5}, {"5.00", 5}, {"0.40", 1}, {"5.60", 5}};
    for (const auto& [standing, expected] : cases)
        EXPECT_EQ(whole_grade(core::Decimal::parse(standing)), expected) << standing;
    // A student without a standing gets no grade; the missing value must not turn into the lowest
    // or highest one.
    EXPECT_EQ(whole_grade(std::nullopt), std::nullopt);
}

}  // namespace
}  // namespace pennrix::demo
