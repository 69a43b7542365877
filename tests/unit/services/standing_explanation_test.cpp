#include "services/grading/standing_explanation.h"

#include <gtest/gtest.h>

#include <random>

#include "core/number_format.h"
#include "services/grading/standing.h"
#include "services_test_support.h"

namespace pennrix::services {
namespace {

using core::Decimal;
using records::EntryType;
using records::Term;

// Evaluates the written-out arithmetic ("(2,13 × 3 + 1,5 × 2) ÷ 5 ≈ 1,88") with exact decimals
// and gives the value left of "=" or "≈" and the number right of it.
class Arithmetic {
  public:
    explicit Arithmetic(std::string text) : m_text(std::move(text)) {}

    std::pair<Decimal, Decimal> evaluate() {
        const Decimal left = sum();
        skip(" ");
        if (!take("=") && !take("≈"))
            ADD_FAILURE() << "no result in " << m_text;
        skip(" ");
        return {left, number()};
    }

  private:
    Decimal sum() {
        Decimal value = product();
        while (take(" + "))
            value += product();
        return value;
    }
    Decimal product() {
        Decimal value = factor();
        for (;;) {
            if (take(" × "))
                value = value * factor();
            else if (take(" ÷ "))
                value = value / factor();
            else
                return value;
        }
    }
    Decimal factor() {
        if (!take("("))
            return number();
        Decimal value = sum();
        if (!take(")"))
            ADD_FAILURE() << "unbalanced " << m_text;
        return value;
    }
    Decimal number() {
        std::size_t end = m_at;
        while (end < m_text.size() &&
               (std::isdigit(static_cast<unsigned char>(m_text[end])) || m_text[end] == ','))
            ++end;
        auto value = core::parse_decimal_input(m_text.substr(m_at, end - m_at));
        if (!value)
            ADD_FAILURE() << "no number at " << m_at << " in " << m_text;
        m_at = end;
        return value.value_or(Decimal());
    }
    bool take(std::string_view token) {
        if (m_text.compare(m_at, token.size(), token) != 0)
            return false;
        m_at += token.size();
        return true;
    }
    void skip(std::string_view token) { take(token); }

    std::string m_text;
    std::size_t m_at = 0;
};

class StandingExplanationTest : public testing::ServicesTest {
  protected:
    StandingExplanationTest() {
        records::SchoolYear year = add_year("2025/26", "2025-09-01", true);
        klasse = add_class(year.id, "1A");
        fach = add_subject(klasse.id, "Mathematik");
        mia = add_student(klasse.id, "Muster", "Mia");
    }

    records::SchoolClass klasse;
    records::ClassGroup fach;
    records::Student mia;
};

TEST_F(StandingExplanationTest, ListsWhatCountsAndWhyTheRestDoesNot) {
    auto tests = category(fach.id, "Schularbeiten", EntryType::POINTS, "3.00");
    auto participation = category(fach.id, "Mitarbeit", EntryType::PARTICIPATION, "1.00");
    category(fach.id, "Alt", EntryType::NOTE, "1.00", false);
    result(mia.id, assessment(tests, "2.00", Term::FIRST, "48.00").id, std::nullopt, "", "31.00");
    result(mia.id, assessment(tests, "1.00", Term::FIRST, "48.00").id, "5.0", "", std::nullopt,
           true);
    assessment(tests, "1.00", Term::FIRST, "48.00");  // never entered
    result(mia.id, assessment(participation, "1.00").id, std::nullopt, "+");
    result(mia.id, assessment(participation, "1.00").id, std::nullopt, "");
    result(mia.id, assessment(participation, "1.00", Term::SECOND).id, std::nullopt, "-");

    StandingExplanation first = explain_standing(db(), mia, fach, Term::FIRST);
    ASSERT_EQ(first.categories.size(), 2u);  // the inactive one does not count
    const ExplainedCategory& mitarbeit = first.categories[0];
    const ExplainedCategory& schularbeiten = first.categories[1];
    EXPECT_EQ(mitarbeit.category.name, "Mitarbeit");
    ASSERT_EQ(mitarbeit.results.size(), 2u);  // the term-2 result is not in this view
    EXPECT_EQ(mitarbeit.results[1].reason, "kein Symbol eingetragen");
    EXPECT_EQ(mitarbeit.arithmetic, "(1 × 1) ÷ 1 = 1,00");
    ASSERT_EQ(schularbeiten.results.size(), 3u);
    EXPECT_EQ(schularbeiten.results[0].reason, "");
    EXPECT_EQ(schularbeiten.results[1].reason, "entschuldigt");
    EXPECT_EQ(schularbeiten.results[2].reason, "nicht eingetragen");
    EXPECT_EQ(schularbeiten.arithmetic, "(4 × 2) ÷ 2 = 4,00");
    EXPECT_EQ(first.arithmetic, "(1 × 1 + 4 × 3) ÷ 4 = 3,25");
    EXPECT_EQ(first.standing->str(), "3.25");  // 31 of 48 points: 64,6 % gives a 4

    StandingExplanation year = explain_standing(db(), mia, fach, std::nullopt);
    EXPECT_EQ(year.categories[0].arithmetic, "(1 × 1 + 5 × 1) ÷ 2 = 3,00");
}

TEST_F(StandingExplanationTest, LongQuotientsAreWrittenAsTheirSums) {
    auto notes = category(fach.id, "Hausübung", EntryType::NOTE, "2.00");
    auto tests = category(fach.id, "Test", EntryType::NOTE, "1.00");
    result(mia.id, assessment(notes, "1.00").id, "1.0");
    result(mia.id, assessment(notes, "2.00").id, "2.0");
    result(mia.id, assessment(tests, "1.00").id, "4.0");

    StandingExplanation explanation = explain_standing(db(), mia, fach, std::nullopt);
    EXPECT_EQ(explanation.categories[0].arithmetic, "(1 × 1 + 2 × 2) ÷ 3 ≈ 1,67");
    EXPECT_EQ(explanation.arithmetic, "((5 ÷ 3) × 2 + 4 × 1) ÷ 3 ≈ 2,44");
    EXPECT_TRUE(explain_standing(db(), mia, fach, Term::SECOND).arithmetic.empty());
}

TEST(GradeWord, NamesTheWholeGradesOfTheAustrianScale) {
    EXPECT_EQ(grade_word(Decimal(1)), "Sehr gut");
    EXPECT_EQ(grade_word(*Decimal::parse("3.0")), "Befriedigend");
    EXPECT_EQ(grade_word(Decimal(5)), "Nicht genügend");
    EXPECT_EQ(grade_word(*Decimal::parse("2.5")), "");
}

// Random classes: the written-out arithmetic gives exactly the standing that the workspace and
// the conference compute in their batch form, for every term view.
TEST_F(StandingExplanationTest, WrittenOutArithmeticGivesTheStanding) {
    std::mt19937 random(20270102);
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    for (int round = 0; round < 8; ++round) {
        records::ClassGroup subject = add_subject(klasse.id, "Fach " + std::to_string(round));
        std::vector<records::Student> students;
        for (int i = 0; i < 4; ++i)
            students.push_back(
                add_student(klasse.id, "Kind" + std::to_string(round), std::to_string(i)));
        fill_randomly(random, subject.id, students, 1 + pick(5), 1 + pick(5));
        std::vector<records::GradeCategory> active;
        for (auto& category :
             records::GradeCategoryRepository(db()).list_by_class_group(subject.id)) {
            if (category.is_active)
                active.push_back(category);
        }
        auto rows = build_student_standing_rows(db(), students, subject, active, std::nullopt);
        for (const records::Student& student : students) {
            const StudentStandingRow& row = rows.at(student.id);
            const std::pair<std::optional<Term>, const Standing*> views[] = {
                {std::nullopt, &row.overall},
                {Term::FIRST, &row.midyear},
                {Term::SECOND, &row.secondterm}};
            for (const auto& [term, standing] : views) {
                StandingExplanation explanation = explain_standing(db(), student, subject, term);
                ASSERT_EQ(explanation.standing.has_value(), standing->standing.has_value());
                for (std::size_t i = 0; i < explanation.categories.size(); ++i) {
                    EXPECT_EQ(explanation.categories[i].average, standing->breakdown[i].average);
                    if (!explanation.categories[i].arithmetic.empty()) {
                        auto [left, right] =
                            Arithmetic(explanation.categories[i].arithmetic).evaluate();
                        EXPECT_EQ(quantize_grade(left), explanation.categories[i].average);
                        EXPECT_EQ(right, *explanation.categories[i].average);
                    }
                }
                if (!standing->standing)
                    continue;
                auto [left, right] = Arithmetic(explanation.arithmetic).evaluate();
                EXPECT_EQ(quantize_grade(left)->str(), standing->standing->str())
                    << explanation.arithmetic;
                EXPECT_EQ(right, *standing->standing) << explanation.arithmetic;
                EXPECT_EQ(explanation.standing->str(), standing->standing->str());
            }
        }
    }
}

}  // namespace
}  // namespace pennrix::services
