/*
 * Tests how standings become bands and how the conference matrix counts, averages and sorts
 * students. The fixture makes one class; a test adds subjects and students, gives results as
 * participation symbols, and passes the lists it wants to build_conference_matrix. Expected orders
 * are compared as names, from the student at most risk to those without results.
 */
#include "services/grading/conference.h"

#include <gtest/gtest.h>

#include "services_test_support.h"

namespace pennrix::services {
namespace {

using records::EntryType;
using records::Term;
using testing::dec;

// A threshold belongs to the worse band: 4.50 is already "negativ", 4.49 still "grenzfall". A
// missing standing gets its own band and is not taken for a good one.
TEST(ConferenceBand, BandsByThreshold) {
    const std::pair<const char*, std::string_view> cases[] = {
        {"4.50", "negativ"}, {"5.00", "negativ"}, {"4.49", "grenzfall"}, {"3.50", "grenzfall"},
        {"3.49", "neutral"}, {"2.50", "neutral"}, {"2.49", "gut"},       {"1.00", "gut"},
    };
    for (const auto& [standing, band] : cases)
        EXPECT_EQ(conference_band(dec(standing)), band) << standing;
    EXPECT_EQ(conference_band(std::nullopt), "none");
}

class ConferenceTest : public testing::ServicesTest {
  protected:
    ConferenceTest() {
        records::SchoolYear year = add_year("2025/26", "2025-09-01", true);
        klasse = add_class(year.id, "1A");
    }

    // A subject with one participation category; each call gives one more result per student.
    records::ClassGroup subject(const std::string& name) {
        records::ClassGroup made = add_subject(klasse.id, name);
        categories[made.id] = category(made.id, "Mitarbeit", EntryType::PARTICIPATION);
        return made;
    }

    // Adds a new assessment for each call, so a student can have several results in one subject.
    // The group must come from subject(); for another one, at() throws.
    void mark(const records::ClassGroup& group, const records::Student& student,
              const std::string& symbol, Term term = Term::FIRST) {
        result(student.id, assessment(categories.at(group.id), "1.00", term).id, std::nullopt,
               symbol);
    }

    // Names in row order, as "last first", so that a failed comparison is easy to read.
    std::vector<std::string> order(const ConferenceMatrix& matrix) {
        std::vector<std::string> names;
        for (const ConferenceRow& row : matrix.rows)
            names.push_back(row.student.last_name + " " + row.student.first_name);
        return names;
    }

    records::SchoolClass klasse;
    std::map<std::int64_t, records::GradeCategory> categories;
};

// "-" stands for 5.00, "~-" for 4.00 and "+" for 1.00. Zoe's average is (5 + 4) / 2 = 4.50, and
// her worst is 5.00. The columns give (5 + 1) / 2 = 3.00 and (4 + 1) / 2 = 2.50: Ben has no
// results and is left out, not counted as zero.
TEST_F(ConferenceTest, CountsBandsAndAveragesPerStudentAndSubject) {
    auto deutsch = subject("Deutsch");
    auto englisch = subject("Englisch");
    auto gut = add_student(klasse.id, "Anders", "Anna");
    auto risk = add_student(klasse.id, "Zeller", "Zoe");
    auto nothing = add_student(klasse.id, "Berg", "Ben");
    mark(deutsch, risk, "-");
    mark(englisch, risk, "~-");
    mark(deutsch, gut, "+");
    mark(englisch, gut, "+");
    std::vector<records::Student> students = {gut, risk, nothing};
    std::vector<records::ClassGroup> groups = {deutsch, englisch};

    ConferenceMatrix matrix = build_conference_matrix(db(), students, groups);
    EXPECT_EQ(order(matrix), (std::vector<std::string>{"Zeller Zoe", "Anders Anna", "Berg Ben"}));
    const ConferenceRow& first = matrix.rows[0];
    EXPECT_EQ(first.negativ_count, 1);
    EXPECT_EQ(first.grenzfall_count, 1);
    EXPECT_EQ(first.average->str(), "4.50");
    EXPECT_EQ(first.worst->str(), "5.00");
    EXPECT_EQ(first.cells[0].band, "negativ");
    EXPECT_EQ(first.cells[1].band, "grenzfall");
    const ConferenceRow& last = matrix.rows[2];
    EXPECT_FALSE(last.average);
    EXPECT_FALSE(last.worst);
    EXPECT_EQ(last.cells[0].band, "none");
    EXPECT_EQ(last.cells[1].band, "none");
    ASSERT_EQ(matrix.column_averages.size(), 2u);
    EXPECT_EQ(matrix.column_averages[0].average->str(), "3.00");
    EXPECT_EQ(matrix.column_averages[1].average->str(), "2.50");
}

// One pair or group for each sort key, with names that would give another order if the key were
// ignored. One negative outranks three borderline standings; then a worse standing comes first;
// then the names decide. Aaron has no results and comes last, although his name would put him
// first.
TEST_F(ConferenceTest, RiskKeysDecideOneAfterAnother) {
    auto a = subject("A");
    auto b = subject("B");
    auto c = subject("C");
    auto one_negative = add_student(klasse.id, "Zach", "Zoe");
    auto three_borderline = add_student(klasse.id, "Adam", "Ada");
    auto worse_worst = add_student(klasse.id, "Wolf", "Wim");
    auto better_worst = add_student(klasse.id, "Amann", "Alf");
    auto aerger = add_student(klasse.id, "Ärger", "Udo");
    auto aelter = add_student(klasse.id, "älter", "Udo");
    auto zander = add_student(klasse.id, "Zander", "Udo");
    auto first_name_b = add_student(klasse.id, "Zander", "berta");
    auto first_name_a = add_student(klasse.id, "Zander", "Anton");
    auto no_results = add_student(klasse.id, "Aal", "Aaron");
    mark(a, one_negative, "-");
    for (const auto& group : {a, b, c})
        mark(group, three_borderline, "~-");
    mark(a, worse_worst, "~");
    mark(a, better_worst, "+~");
    // Equal results, so these five are ordered by name alone. Case is ignored: "berta" stands
    // between "Anton" and "Udo", and "älter" before "Ärger" because l comes before r. Umlauts sort
    // after z.
    for (const auto& student : {aerger, aelter, zander, first_name_b, first_name_a})
        mark(b, student, "+");
    // Starts with the student expected last and ends with the one expected first, so keeping the
    // given order cannot pass.
    std::vector<records::Student> students = {
        no_results, first_name_b, first_name_a, zander,           aerger,
        aelter,     better_worst, worse_worst,  three_borderline, one_negative};
    std::vector<records::ClassGroup> groups = {a, b, c};

    EXPECT_EQ(order(build_conference_matrix(db(), students, groups)),
              (std::vector<std::string>{"Zach Zoe", "Adam Ada", "Wolf Wim", "Amann Alf",
                                        "Zander Anton", "Zander berta", "Zander Udo", "älter Udo",
                                        "Ärger Udo", "Aal Aaron"}));
}

TEST_F(ConferenceTest, EqualRowsKeepTheGivenOrder) {
    auto a = subject("A");
    auto first = add_student(klasse.id, "Gleich", "Lea");
    // Same name and same result, so no sort key separates the two. The later id is passed first,
    // which shows that the given order is kept and the id does not decide.
    auto second = add_student(std::nullopt, "Gleich", "Lea");
    mark(a, first, "~");
    mark(a, second, "~");
    std::vector<records::ClassGroup> groups = {a};
    std::vector<records::Student> given = {second, first};
    ConferenceMatrix matrix = build_conference_matrix(db(), given, groups);
    EXPECT_EQ(matrix.rows[0].student.id, second.id);
    EXPECT_EQ(matrix.rows[1].student.id, first.id);
}

// One result per term, 1.00 and 5.00, so each choice gives a different standing. The whole year is
// (1 + 5) / 2 = 3.00, and an unknown term such as "3" is treated like the whole year.
TEST_F(ConferenceTest, TermSelectsTheStandingShown) {
    auto a = subject("A");
    auto student = add_student(klasse.id, "Muster", "Mia");
    mark(a, student, "+", Term::FIRST);
    mark(a, student, "-", Term::SECOND);
    std::vector<records::Student> students = {student};
    std::vector<records::ClassGroup> groups = {a};
    const std::pair<const char*, const char*> cases[] = {
        {"1", "1.00"}, {"2", "5.00"}, {"gesamt", "3.00"}, {"3", "3.00"}, {"", "3.00"}};
    for (const auto& [term, standing] : cases) {
        ConferenceMatrix matrix = build_conference_matrix(db(), students, groups, term);
        EXPECT_EQ(matrix.rows[0].cells[0].standing->str(), standing) << term;
    }
}

// Without subjects there are no standings to compare, so the name decides. By bytes "Berg" would
// come before "auer"; ignoring case turns them round.
TEST_F(ConferenceTest, ClassWithoutSubjectsOrdersByName) {
    auto b = add_student(klasse.id, "Berg", "Ben");
    auto a = add_student(klasse.id, "auer", "Anna");
    std::vector<records::Student> students = {b, a};
    ConferenceMatrix matrix = build_conference_matrix(db(), students, {});
    EXPECT_EQ(order(matrix), (std::vector<std::string>{"auer Anna", "Berg Ben"}));
    EXPECT_TRUE(matrix.rows[0].cells.empty());
    EXPECT_FALSE(matrix.rows[0].average);
    EXPECT_FALSE(matrix.rows[0].worst);
    EXPECT_TRUE(matrix.column_averages.empty());
}

}  // namespace
}  // namespace pennrix::services
