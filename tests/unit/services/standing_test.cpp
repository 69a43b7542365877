#include "services/grading/standing.h"

#include <gtest/gtest.h>

#include <random>

#include "core/log.h"
#include "db/same_moment_readers.h"
#include "services_test_support.h"

namespace pennrix::services {
namespace {

using records::EntryType;
using records::Term;
using testing::dec;

std::string shown(const std::optional<core::Decimal>& value) {
    return value ? value->str() : "none";
}

// The texts stay in the order of the averages, so comparing them checks the order of the
// categories as well as their numbers.
std::vector<std::string> shown(const std::vector<CategoryAverage>& averages) {
    std::vector<std::string> texts;
    for (const CategoryAverage& entry : averages)
        texts.push_back(entry.category.name + "=" + shown(entry.average));
    return texts;
}

TEST(QuantizeGrade, RoundsToHundredthsHalfAwayFromZero) {
    // Rounding half to even would give 2.12 for 2.125, so that case fixes the direction of ties;
    // 4.995 checks the carry into the whole number.
    const std::pair<const char*, const char*> cases[] = {
        {"2.125", "2.13"}, {"2.124999", "2.12"}, {"2.0625", "2.06"},
        {"2", "2.00"},     {"4.995", "5.00"},    {"1.5", "1.50"},
    };
    for (const auto& [value, rounded] : cases)
        EXPECT_EQ(quantize_grade(dec(value))->str(), rounded) << value;
    EXPECT_FALSE(quantize_grade(std::nullopt));
}

class StandingTest : public testing::ServicesTest {
  protected:
    // Runs before SetUp(), so the inherited add_ helpers must already work at that point. The
    // class needs the year's id, and the subject and the students need the class's id.
    StandingTest() {
        records::SchoolYear year = add_year("2025/26", "2025-09-01", true);
        klasse = add_class(year.id, "1A");
        fach = add_subject(klasse.id, "Mathematik");
        mia = add_student(klasse.id, "Muster", "Mia");
        max = add_student(klasse.id, "Berger", "Max");
    }

    std::vector<records::GradeCategory> categories_by_name() {
        return records::GradeCategoryRepository(db()).list_by_class_group(fach.id);
    }

    // Computes the rows for both students even though one is wanted, so the result comes out of a
    // real batch; at() throws, and so fails the test, if the student got no row.
    StudentStandingRow batch_row(const records::Student& student,
                                 std::optional<Term> filter = std::nullopt) {
        std::vector<records::Student> students = {mia, max};
        auto rows = build_student_standing_rows(db(), students, fach, categories_by_name(), filter);
        return rows.at(student.id);
    }

    records::SchoolClass klasse;
    records::ClassGroup fach;
    records::Student mia;
    records::Student max;
};

// Schularbeiten averages (7 * 2.0 + 1 * 3.0) / 8 = 2.125 and Hausübungen 2.0; with equal category
// weights the standing is (2.125 + 2.0) / 2 = 2.0625. The standing is rounded only at the end,
// while the breakdown shows rounded averages.
TEST_F(StandingTest, StandingComesFromUnroundedCategoryAverages) {
    auto tests = category(fach.id, "Schularbeiten");
    auto homework = category(fach.id, "Hausübungen");
    result(mia.id, assessment(tests, "7.00").id, "2.0");
    result(mia.id, assessment(tests, "1.00").id, "3.0");
    result(mia.id, assessment(homework, "1.00").id, "2.0");

    EXPECT_EQ(student_category_average(db(), mia, tests, std::nullopt)->str().substr(0, 5),
              "2.125");
    for (const Standing& standing :
         {student_current_standing(db(), mia, &fach, std::nullopt), batch_row(mia).overall}) {
        EXPECT_EQ(shown(standing.standing), "2.06");  // 2.0625, not 2.07 from 2.13 and 2.00
        EXPECT_EQ(shown(standing.breakdown),
                  (std::vector<std::string>{"Hausübungen=2.00", "Schularbeiten=2.13"}));
    }
}

// The "+" and "-" average to 3.00. The empty symbol must not bring in its weight of 5.00, and the
// excused 5.0 leaves Tests without an average, so that category drops out of the standing but
// stays in the breakdown as none.
TEST_F(StandingTest, OnlyCountingResultsCarryTheirWeight) {
    auto participation = category(fach.id, "Mitarbeit", EntryType::PARTICIPATION);
    auto exams = category(fach.id, "Tests");
    result(mia.id, assessment(participation, "1.00").id, std::nullopt, "+");
    result(mia.id, assessment(participation, "1.00").id, std::nullopt, "-");
    result(mia.id, assessment(participation, "5.00").id, std::nullopt, "");
    result(mia.id, assessment(exams, "1.00").id, "5.0", "", std::nullopt, true);  // excused

    StudentStandingRow row = batch_row(mia);
    EXPECT_EQ(shown(row.overall.standing), "3.00");
    EXPECT_EQ(shown(row.overall.breakdown),
              (std::vector<std::string>{"Mitarbeit=3.00", "Tests=none"}));
    EXPECT_EQ(shown(student_current_standing(db(), mia, &fach, std::nullopt).standing), "3.00");
}

TEST_F(StandingTest, TermsSelectTheirAssessments) {
    auto tests = category(fach.id, "Tests");
    result(mia.id, assessment(tests, "1.00", Term::FIRST).id, "1.0");
    result(mia.id, assessment(tests, "1.00", Term::SECOND).id, "4.0");

    // The filter decides which assessments category_averages covers; midyear, secondterm and
    // overall are filled beside it even when it names one term. Here overall is (1.0 + 4.0) / 2 =
    // 2.50.
    StudentStandingRow row = batch_row(mia, Term::FIRST);
    EXPECT_EQ(shown(row.midyear.standing), "1.00");
    EXPECT_EQ(shown(row.secondterm.standing), "4.00");
    EXPECT_EQ(shown(row.overall.standing), "2.50");
    EXPECT_EQ(shown(row.category_averages), (std::vector<std::string>{"Tests=1.00"}));
    EXPECT_EQ(shown(batch_row(mia, Term::SECOND).category_averages),
              (std::vector<std::string>{"Tests=4.00"}));
    EXPECT_EQ(shown(batch_row(mia).category_averages), (std::vector<std::string>{"Tests=2.50"}));
    EXPECT_EQ(shown(student_current_standing(db(), mia, &fach, Term::SECOND).standing), "4.00");
}

// (3.00 * 1.0 + 1.00 * 3.0) / 4.00 = 1.50; without the weights it would be 2.00.
TEST_F(StandingTest, CategoryWeightsWeighTheAverages) {
    auto heavy = category(fach.id, "A", EntryType::NOTE, "3.00");
    auto light = category(fach.id, "B", EntryType::NOTE, "1.00");
    result(mia.id, assessment(heavy, "1.00").id, "1.0");
    result(mia.id, assessment(light, "1.00").id, "3.0");
    EXPECT_EQ(shown(batch_row(mia).overall.standing), "1.50");
}

// batch_row() passes on inactive categories too, and the batch form counts them: (1.0 + 5.0) / 2 =
// 3.00. The per-student form picks the categories itself and skips the inactive one, so a caller
// who wants equal numbers must filter the list first.
TEST_F(StandingTest, BatchCountsTheCategoriesGivenPerStudentOnlyActiveOnes) {
    auto active = category(fach.id, "Aktiv");
    auto inactive = category(fach.id, "Alt", EntryType::NOTE, "1.00", false);
    result(mia.id, assessment(active, "1.00").id, "1.0");
    result(mia.id, assessment(inactive, "1.00").id, "5.0");

    EXPECT_EQ(shown(batch_row(mia).overall.standing), "3.00");
    Standing per_student = student_current_standing(db(), mia, &fach, std::nullopt);
    EXPECT_EQ(shown(per_student.standing), "1.00");
    EXPECT_EQ(shown(per_student.breakdown), (std::vector<std::string>{"Aktiv=1.00"}));
}

TEST_F(StandingTest, EmptyCasesGiveNoStanding) {
    // No categories at all.
    StudentStandingRow none = batch_row(mia);
    EXPECT_FALSE(none.overall.standing);
    EXPECT_TRUE(none.overall.breakdown.empty());
    EXPECT_EQ(student_current_standing(db(), mia, nullptr, std::nullopt).breakdown.size(), 0u);

    // Categories without counting results; a student without results still has a row.
    auto tests = category(fach.id, "Tests");
    category(fach.id, "Mitarbeit", EntryType::PARTICIPATION);
    result(mia.id, assessment(tests, "1.00").id, "2.0");
    StudentStandingRow row = batch_row(max);
    EXPECT_FALSE(row.midyear.standing);
    EXPECT_FALSE(row.secondterm.standing);
    EXPECT_FALSE(row.overall.standing);
    EXPECT_EQ(shown(row.overall.breakdown),
              (std::vector<std::string>{"Mitarbeit=none", "Tests=none"}));
}

TEST_F(StandingTest, PointsResultsCountWithTheirComputedGrade) {
    auto points = category(fach.id, "Tests", EntryType::POINTS);
    auto test = assessment(points, "1.00", Term::FIRST, "20.00");
    result(mia.id, test.id, std::nullopt, "", "18.00");   // 90 % -> 1
    result(max.id, test.id, "2.0", "", "18.00");          // set by hand
    auto open = assessment(points, "1.00", Term::FIRST);  // no maximum points
    result(mia.id, open.id, std::nullopt, "", "5.00");    // no grade: does not count
    EXPECT_EQ(shown(batch_row(mia).overall.standing), "1.00");
    // The 2.0 set by hand wins over the 1 that the same 18.00 points would give.
    EXPECT_EQ(shown(batch_row(max).overall.standing), "2.00");
}

TEST_F(StandingTest, BatchReadsOneStatementWhateverTheClassSize) {
    auto tests = category(fach.id, "Tests");
    auto participation = category(fach.id, "Mitarbeit", EntryType::PARTICIPATION);
    std::vector<records::Student> students = {mia, max};
    for (int i = 0; i < 8; ++i)
        students.push_back(add_student(klasse.id, "Schüler", std::to_string(i)));
    // One assessment per student and category makes 20 assessments and 20 results for 10 students,
    // so a query per student, category or assessment would show up in the count.
    for (const records::Student& student : students) {
        result(student.id, assessment(tests, "1.00").id, "2.0");
        result(student.id, assessment(participation, "1.00").id, std::nullopt, "~");
    }
    auto categories = categories_by_name();
    // Starts only after the categories are read, so their query is not counted.
    testing::StatementCounter counter(db());
    auto rows = build_student_standing_rows(db(), students, fach, categories, std::nullopt);
    EXPECT_EQ(counter.statements(), 1);
    EXPECT_EQ(rows.size(), students.size());
}

TEST_F(StandingTest, OddStoredValuesCountAsNotCountingWithAWarning) {
    if (on_postgres())
        GTEST_SKIP() << "a server column holds only values of its type";
    auto tests = category(fach.id, "Tests");
    auto good = assessment(tests, "1.00");
    auto odd_term = assessment(tests, "1.00");
    auto odd_weight = assessment(tests, "1.00");
    result(mia.id, good.id, "2.0");
    result(mia.id, odd_term.id, "5.0");
    result(mia.id, odd_weight.id, "5.0");
    auto broken = result(max.id, good.id, "1.0");
    run_sql("UPDATE grades_assessment SET term = 3 WHERE id = " + std::to_string(odd_term.id));
    run_sql("UPDATE grades_assessment SET weight = 'viel' WHERE id = " +
            std::to_string(odd_weight.id));
    run_sql("UPDATE grades_grade SET value = 'x' WHERE id = " + std::to_string(broken.id));

    std::vector<std::string> warnings;
    core::logger().set_writer([&](const core::LogRecord& record) {
        if (record.level == core::LogLevel::Warning)
            warnings.push_back(record.message);
    });
    // The second batch is the first one kept: its query does not run again.
    StudentStandingRow row = batch_row(mia);
    StudentStandingRow other = batch_row(max);
    core::logger().set_writer({});

    EXPECT_EQ(shown(row.overall.standing), "2.00");
    EXPECT_FALSE(other.overall.standing);  // its unreadable grade reads as not entered
    ASSERT_EQ(warnings.size(), 2u);        // for its query: the unreadable grade, the rows left out
    EXPECT_NE(warnings[1].find("2 Ergebnisse"), std::string::npos) << warnings[1];
}

// Random classes: the per-student form, the batch form and the one-term form with the active
// categories by name give the same numbers.
TEST_F(StandingTest, BatchAndPerStudentFormsAgree) {
    std::mt19937 random(20260915);
    std::vector<records::Student> students = {mia, max};
    for (int i = 0; i < 4; ++i)
        students.push_back(add_student(klasse.id, "Kind", std::to_string(i)));
    fill_randomly(random, fach.id, students, 6, 4);
    std::vector<records::GradeCategory> active;
    for (auto& category : categories_by_name()) {
        if (category.is_active)
            active.push_back(category);
    }
    for (std::optional<Term> term :
         {std::optional<Term>(), std::optional(Term::FIRST), std::optional(Term::SECOND)}) {
        auto rows = build_student_standing_rows(db(), students, fach, active, term);
        for (const records::Student& student : students) {
            const StudentStandingRow& row = rows.at(student.id);
            const Standing& batch = !term                  ? row.overall
                                    : *term == Term::FIRST ? row.midyear
                                                           : row.secondterm;
            Standing single = student_current_standing(db(), student, &fach, term);
            if (term) {
                Standing of_term =
                    build_term_standings(db(), students, fach, active, *term).at(student.id);
                EXPECT_EQ(shown(of_term.standing), shown(batch.standing)) << student.first_name;
                EXPECT_EQ(shown(of_term.breakdown), shown(batch.breakdown));
            }
            EXPECT_EQ(shown(batch.standing), shown(single.standing)) << student.first_name;
            EXPECT_EQ(shown(batch.breakdown), shown(single.breakdown));
            EXPECT_EQ(shown(row.category_averages), shown(single.breakdown));
        }
    }
}

// The whole-book form against the per-subject form on random subjects of two classes: a student
// left out of a batch, the subject's inactive categories, a subject left out entirely and odd
// stored values (with their warnings) are treated alike, and every row is the same.
TEST_F(StandingTest, BookFormGivesEverySubjectsRowsAsThePerSubjectForm) {
    std::mt19937 random(20270102);
    records::ClassGroup german = add_subject(klasse.id, "Deutsch");
    records::SchoolClass other_class = add_class(klasse.school_year_id, "2B");
    records::ClassGroup english = add_subject(other_class.id, "Englisch");
    records::ClassGroup left_out = add_subject(other_class.id, "Physik");
    std::vector<records::Student> students = {mia, max, add_student(klasse.id, "Kind", "Eins")};
    std::vector<records::Student> others = {add_student(other_class.id, "Kind", "Zwei"),
                                            add_student(other_class.id, "Kind", "Drei")};
    fill_randomly(random, fach.id, students, 5, 4);
    fill_randomly(random, german.id, students, 3, 3);
    fill_randomly(random, english.id, others, 4, 3);
    fill_randomly(random, left_out.id, others, 2, 2);
    auto odd = assessment(category(english.id, "Odd"), "1.00");
    result(others[0].id, odd.id, "2.0");
    // A server column holds only values of its type.
    if (!on_postgres()) {
        run_sql("UPDATE grades_assessment SET term = 3 WHERE id = " + std::to_string(odd.id));
        run_sql(
            "UPDATE grades_grade SET value = 'x' WHERE id = (SELECT MIN(id) FROM grades_grade "
            "WHERE student_id = " +
            std::to_string(mia.id) + ")");
    }
    students.pop_back();  // has results, but is not asked for

    auto active_of = [&](const records::ClassGroup& group) {
        std::vector<records::GradeCategory> active;
        for (auto& category :
             records::GradeCategoryRepository(db()).list_by_class_group(group.id)) {
            if (category.is_active)
                active.push_back(category);
        }
        return active;
    };
    const std::vector<records::GradeCategory> categories[] = {active_of(fach), active_of(german),
                                                              active_of(english)};
    const SubjectBatch batches[] = {{fach, students, categories[0]},
                                    {german, students, categories[1]},
                                    {english, others, categories[2]}};
    auto shown_row = [](const StudentStandingRow& row) {
        std::vector<std::string> texts = {shown(row.midyear.standing),
                                          shown(row.secondterm.standing),
                                          shown(row.overall.standing)};
        for (const auto* list : {&row.midyear.breakdown, &row.secondterm.breakdown,
                                 &row.overall.breakdown, &row.category_averages}) {
            for (auto& text : shown(*list))
                texts.push_back(text);
            texts.push_back("|");
        }
        return texts;
    };
    std::vector<std::string> warnings;
    core::logger().set_writer([&](const core::LogRecord& record) {
        if (record.level == core::LogLevel::Warning)
            warnings.push_back(record.message);
    });
    for (std::optional<Term> term : {std::optional<Term>(), std::optional(Term::SECOND)}) {
        warnings.clear();
        std::vector<std::map<std::int64_t, StudentStandingRow>> single;
        for (const SubjectBatch& batch : batches)
            single.push_back(compute_student_standing_rows(db(), batch.students, batch.class_group,
                                                           batch.categories, term));
        const std::vector<std::string> single_warnings = warnings;
        // On this connection alone, and in pieces on two more that read the same state.
        for (std::size_t reader_count : {0, 2}) {
            warnings.clear();
            db().begin_read();
            const auto readers = db::open_readers_of_same_moment(db(), reader_count);
            EXPECT_EQ(readers.size(), on_postgres() ? 0u : reader_count);
            auto book = compute_book_standing_rows(db(), readers, batches, term);
            db().exec("ROLLBACK");
            ASSERT_EQ(book.size(), 3u);
            for (std::size_t i = 0; i < 3; ++i) {
                ASSERT_EQ(book[i].size(), single[i].size()) << i;
                for (const auto& [id, row] : single[i])
                    EXPECT_EQ(shown_row(book[i].at(id)), shown_row(row)) << i << " " << id;
            }
            // The grade read as empty, and the rows of the assessment in no term left out.
            EXPECT_EQ(single_warnings.size(), on_postgres() ? 0u : 2u);
            EXPECT_EQ(warnings, single_warnings);
        }
    }
    core::logger().set_writer({});
}

}  // namespace
}  // namespace pennrix::services
