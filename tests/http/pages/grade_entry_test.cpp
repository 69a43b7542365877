// Saving a column of results as the teacher's forms post it: the count of what was saved, points
// with a decimal comma and their maximum, and a result that another tab changed meanwhile.
#include <gtest/gtest.h>

#include <regex>

#include "class_of_two.h"
#include "records/grade_repository.h"

namespace pennrix::test {
namespace {

using records::EntryType;
using records::Term;

// The hidden state of a student's row as the page rendered it.
std::string shown_state(const std::string& page, std::int64_t student_id) {
    std::smatch match;
    std::regex field("name=\"" + std::to_string(student_id) + "-shown_state\" value=\"([^\"]*)\"");
    EXPECT_TRUE(std::regex_search(page, match, field)) << "no state for " << student_id;
    std::string text = match[1];
    for (auto [escaped, plain] : {std::pair{"&quot;", "\""}, std::pair{"&amp;", "&"}}) {
        for (auto at = text.find(escaped); at != std::string::npos; at = text.find(escaped, at))
            text.replace(at, std::string(escaped).size(), plain);
    }
    return text;
}

class GradeEntryTest : public ClassOfTwo {
  protected:
    std::string matrix(const records::Assessment& assessment) const {
        return "/leistungen/" + std::to_string(assessment.id) + "/noten/";
    }
    std::optional<records::Grade> stored(const records::Student& student,
                                         const records::Assessment& assessment) {
        return records::GradeRepository(session.db()).find_for(student.id, assessment.id);
    }
};

TEST_F(GradeEntryTest, PointsTakeACommaShowOneAndStayWithinTheMaximum) {
    auto exam = session.add_assessment(session.add_category(group, "SA", EntryType::POINTS), "SA 1",
                                       Term::FIRST, "24");
    std::string b = std::to_string(ben.id);
    std::string m = std::to_string(mia.id);
    auto saved = session.post(matrix(exam), {{b + "-points", "12,5"}, {m + "-points", "18.25"}});
    ASSERT_EQ(saved.status, 302);
    EXPECT_EQ(session.messages_after(saved),
              std::vector<std::string>{"success: 2 Ergebnisse gespeichert, davon 2 geändert."});
    EXPECT_EQ(*stored(ben, exam)->points, core::Decimal::parse("12.5").value());

    auto page = session.get(matrix(exam));
    EXPECT_NE(page.body.find("type=\"text\" class=\"cell-points\" name=\"" + b +
                             "-points\" id=\"id_" + b + "-points\" value=\"12,5\""),
              std::string::npos);
    EXPECT_NE(page.body.find("value=\"18,25\""), std::string::npos);
    EXPECT_NE(page.body.find("2 von 2 eingetragen"), std::string::npos);

    // 25 of 24 points is refused by the server too, and the row keeps what was typed.
    auto refused = session.post(matrix(exam), {{b + "-points", "25"}, {m + "-points", "18,25"}});
    ASSERT_EQ(refused.status, 200);
    EXPECT_NE(refused.body.find("Dieser Wert muss kleiner oder gleich 24 sein."),
              std::string::npos);
    EXPECT_NE(refused.body.find("value=\"25\""), std::string::npos);
    EXPECT_EQ(*stored(ben, exam)->points, core::Decimal::parse("12.5").value());
}

TEST_F(GradeEntryTest, AResultChangedInAnotherTabIsNeitherOverwrittenNorReset) {
    auto homework = session.add_assessment(session.add_category(group, "HÜ", EntryType::NOTE),
                                           "HÜ 1", Term::FIRST);
    session.set_grade(homework, ben, "3");
    session.set_grade(homework, mia, "1");
    std::string b = std::to_string(ben.id);
    std::string m = std::to_string(mia.id);
    // Both tabs show Ben with 3 and Mia with 1.
    auto first_tab = session.get(matrix(homework)).body;
    auto second_tab = session.get(matrix(homework)).body;
    auto row = [](const std::string& page, std::int64_t id, const std::string& value) {
        return HeaderList{{std::to_string(id) + "-value", value},
                          {std::to_string(id) + "-shown_state", shown_state(page, id)}};
    };
    auto both = [](HeaderList first, const HeaderList& second) {
        first.insert(first.end(), second.begin(), second.end());
        return first;
    };
    ASSERT_EQ(session
                  .post(matrix(homework),
                        both(row(second_tab, ben.id, "2"), row(second_tab, mia.id, "5")))
                  .status,
              302);

    // The first tab saves Ben as 4 and leaves Mia as it showed her: Ben's row comes back with
    // both values, Mia keeps the 5 of the second tab.
    auto conflict = session.post(matrix(homework),
                                 both(row(first_tab, ben.id, "4"), row(first_tab, mia.id, "1")));
    ASSERT_EQ(conflict.status, 200);
    EXPECT_NE(conflict.body.find("inzwischen geändert: Note 3 → Note 2"), std::string::npos);
    EXPECT_TRUE(contains(conflict.body, "Einige Ergebnisse wurden inzwischen anderswo geändert"));
    EXPECT_TRUE(contains(conflict.body, "1 Ergebnis gespeichert, davon 0 geändert."));
    EXPECT_EQ(*stored(ben, homework)->value, core::Decimal::parse("2.0").value());
    EXPECT_EQ(*stored(mia, homework)->value, core::Decimal::parse("5.0").value());

    // Saved again from the page that shows the conflict, the teacher's 4 wins.
    auto decided = session.post(
        matrix(homework), both(row(conflict.body, ben.id, "4"), row(conflict.body, mia.id, "5")));
    ASSERT_EQ(decided.status, 302);
    EXPECT_EQ(session.messages_after(decided),
              std::vector<std::string>{"success: 2 Ergebnisse gespeichert, davon 1 geändert."});
    EXPECT_EQ(*stored(ben, homework)->value, core::Decimal::parse("4.0").value());

    // A post without the rendered states (an older page) saves as it always did.
    ASSERT_EQ(session.post(matrix(homework), {{b + "-value", "1"}, {m + "-value", "1"}}).status,
              302);
    EXPECT_EQ(*stored(mia, homework)->value, core::Decimal::parse("1.0").value());
}

TEST_F(GradeEntryTest, FinalGradesProposeTheRoundedStandingBesideEachChoice) {
    auto homework = session.add_assessment(session.add_category(group, "HÜ", EntryType::NOTE),
                                           "HÜ 1", Term::FIRST);
    session.set_grade(homework, ben, "3.5");  // a half rounds up: 4
    session.set_grade(homework, mia, "2.4");
    auto page = session
                    .get("/klassen/" + std::to_string(school_class.id) +
                         "/?fach=" + std::to_string(group.id) + "&bereich=abschlussnoten")
                    .body;
    for (auto [student, proposal] : {std::pair{ben.id, 4}, std::pair{mia.id, 2}}) {
        for (std::string field : {"midyear_grade_", "final_grade_"}) {
            std::string name = field + std::to_string(student);
            std::regex choice("name=\"" + name + "\"[^>]*data-proposal=\"" +
                              std::to_string(proposal) + "\"");
            EXPECT_TRUE(std::regex_search(page, choice)) << name;
        }
    }
    EXPECT_TRUE(contains(page, "Vorschlag 4</span>"));
    EXPECT_TRUE(contains(page, "Vorschlag 2</span>"));
}

TEST_F(GradeEntryTest, FormsAroundTheEntrySayWhatTheyTookAndOfferEachActionOnce) {
    auto test = session.add_category(group, "Test", EntryType::POINTS);
    session.add_template("Schularbeit Standard", true);
    auto exam = session.add_assessment(test, "Test 1", Term::FIRST, "20");
    // The quick form names the default template it pre-selected, and today's date.
    auto page = session
                    .get(workspace("?fach=" + std::to_string(group.id) +
                                   "&kategorie=" + std::to_string(test.id)))
                    .body;
    EXPECT_TRUE(contains(page,
                         "Vorausgewählt: Standardvorlage „Schularbeit Standard“ (Note 1 ab "
                         "95 %, 2 ab 85 %, 3 ab 70 %, 4 ab 55 %)"));
    EXPECT_TRUE(contains(page, "value=\"" + core::Date::today().iso() + "\""));

    auto edit = session.get("/leistungen/" + std::to_string(exam.id) + "/bearbeiten/").body;
    EXPECT_TRUE(contains(edit, "Wechsel nur zu Kategorien mit derselben Eingabeart."));

    auto create =
        session.get("/klassen/" + std::to_string(school_class.id) + "/schueler/neu/").body;
    EXPECT_EQ(create.find(">Abbrechen<"), create.rfind(">Abbrechen<"));
    EXPECT_NE(create.find(">Abbrechen<"), std::string::npos);
}

}  // namespace
}  // namespace pennrix::test
