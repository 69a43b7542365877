// Talking to parents and the school over a real server: the explanation of a standing and the
// Frühwarnung letters with the observations that record them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "core/date_time.h"
#include "grade_book_session.h"
#include "records/assessment_repository.h"
#include "records/grade_repository.h"
#include "records/observation_repository.h"
#include "support/pdf_tools.h"

namespace pennrix::test {
namespace {

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

std::string id(std::int64_t value) {
    return std::to_string(value);
}

TEST(StandingExplanationPage, WritesOutTheStandingOfTheTermShown) {
    GradeBookSession session;
    const auto school_class = session.add_class();
    const auto maths = session.add_subject(school_class, "Mathematik");
    const auto other = session.add_subject(session.add_class("4B"), "Physik");
    const auto eva = session.add_student(school_class, "Eva", "Kern");
    const auto exams =
        session.add_category(maths, "Schularbeiten", records::EntryType::NOTE, "3.00");
    const auto homework =
        session.add_category(maths, "Hausübungen", records::EntryType::NOTE, "1.00");
    session.add_grade(eva, session.add_assessment(exams, "Schularbeit 1", "2025-10-14"), "2.0");
    session.add_grade(
        eva, session.add_assessment(exams, "Schularbeit 2", "2026-03-02", records::Term::SECOND),
        "4.0");
    auto excused = session.add_grade(
        eva, session.add_assessment(homework, "Hausübung <1>", "2025-11-05"), "5.0");
    excused.is_excused = true;
    records::GradeRepository(session.db()).save(excused);
    session.add_grade(eva, session.add_assessment(homework, "Hausübung 2", "2025-11-12"), "1.0");

    const std::string path = "/schueler/" + id(eva.id) + "/faecher/" + id(maths.id) + "/stand/";
    const auto first = session.get(path + "?halbjahr=1");
    ASSERT_EQ(first.status, 200);
    EXPECT_TRUE(contains(first.body, "Wie kommt die Note zustande?"));
    EXPECT_TRUE(contains(first.body, "Kern, Eva · Mathematik · 1. Halbjahr"));
    EXPECT_TRUE(contains(first.body, "Hausübung &lt;1&gt;"));
    EXPECT_TRUE(contains(first.body, "nein – entschuldigt"));
    EXPECT_FALSE(contains(first.body, "Schularbeit 2"));  // a term-2 result
    EXPECT_TRUE(contains(first.body, "(1 × 1 + 2 × 3) ÷ 4 = 1,75"));

    // Anything but "1" and "2" shows the whole year.
    const auto year = session.get(path + "?halbjahr=x");
    EXPECT_TRUE(contains(year.body, "Kern, Eva · Mathematik · Gesamt"));
    EXPECT_TRUE(contains(year.body, "(1 × 1 + 3 × 3) ÷ 4 = 2,50"));

    // The student page links both term views.
    EXPECT_TRUE(contains(session.get("/schueler/" + id(eva.id) + "/").body,
                         "href=\"" + path + "?halbjahr=1\""));
    // A subject of another class, or nothing at all, is not the student's.
    EXPECT_EQ(
        session.get("/schueler/" + id(eva.id) + "/faecher/" + id(other.id) + "/stand/").status,
        404);
    EXPECT_EQ(session.get("/schueler/999/faecher/" + id(maths.id) + "/stand/").status, 404);
}

TEST(ParentView, ShowsResultsInWordsWithoutFormsNotesOrObservations) {
    GradeBookSession session;
    const auto school_class = session.add_class();
    const auto maths = session.add_subject(school_class, "Mathematik");
    const auto eva = session.add_student(school_class, "Eva", "Kern");
    const auto exams = session.add_category(maths, "Schularbeiten", records::EntryType::POINTS);
    auto exam = session.add_assessment(exams, "Schularbeit 1", "2025-10-14");
    exam.max_points = core::Decimal::parse("48.00");
    records::AssessmentRepository(session.db()).save(exam);
    auto result = session.add_grade(eva, exam, "");
    result.points = core::Decimal::parse("31.00");
    records::GradeRepository(session.db()).save(result);
    const std::string student = "/schueler/" + id(eva.id) + "/";
    session.post(student, {{"action", "save_subject_notes"},
                           {"subject_note_" + id(maths.id) + "-notes", "Privat: Nachhilfe?"}});
    session.post(student, {{"action", "add_observation"},
                           {"date", "2025-11-02"},
                           {"class_group", ""},
                           {"text", "Hausübung vergessen"}});

    EXPECT_TRUE(contains(session.get(student).body, "href=\"" + student + "elterngespraech/\""));
    const auto page = session.get(student + "elterngespraech/");
    ASSERT_EQ(page.status, 200);
    EXPECT_TRUE(contains(page.body, "Für das Elterngespräch: Eva Kern"));
    EXPECT_TRUE(contains(page.body, "31/48 P. (64,6 %) → 4 (Genügend)"));
    EXPECT_TRUE(contains(page.body, "14.10.2025"));
    EXPECT_TRUE(contains(page.body, "class=\"parent-trend\""));
    EXPECT_TRUE(contains(page.body, "<dd class=\"private-value\">4,00</dd>"));
    for (const char* absent : {"<form", "<button", "<textarea", "Privat: Nachhilfe?",
                               "Hausübung vergessen", "csrf_token"})
        EXPECT_FALSE(contains(page.body, absent)) << absent;

    // The teacher may include the observations.
    EXPECT_TRUE(contains(session.get(student + "elterngespraech/?beobachtungen=1").body,
                         "Hausübung vergessen"));
    EXPECT_EQ(session.get("/schueler/999/elterngespraech/").status, 404);
}

class EarlyWarningTest : public ::testing::Test {
  protected:
    EarlyWarningTest() {
        school_class = session.add_class();
        maths = session.add_subject(school_class, "Mathematik");
        english = session.add_subject(school_class, "Englisch");
        eva = session.add_student(school_class, "Eva", "Kern");
        lea = session.add_student(school_class, "Lea", "Berg");
        tom = session.add_student(school_class, "Tom", "Huber");
        const auto exams = session.add_category(maths, "Schularbeiten");
        const auto exam = session.add_assessment(exams, "Schularbeit 1", "2025-10-14");
        session.add_grade(eva, exam, "5.0");
        session.add_grade(lea, exam, "4.0");
        session.add_grade(tom, exam, "1.0");
        // Negative only in the other term: no letter in this one.
        const auto tests = session.add_category(english, "Tests");
        session.add_grade(
            eva, session.add_assessment(tests, "Test", "2026-03-01", records::Term::SECOND), "5.0");
        path = "/klassen/" + id(school_class.id) + "/fruehwarnung/";
    }

    std::string key(const records::Student& student, const records::ClassGroup& group) {
        return id(student.id) + "-" + id(group.id);
    }

    std::vector<records::StudentObservation> observations(const records::Student& student) {
        return records::ObservationRepository(session.db()).list_by_student(student.id);
    }

    HttpReply issue(const std::vector<std::string>& letters, const std::string& extra = "") {
        HeaderList fields = {{"wording", "Liebe Eltern von [Vorname], " + extra},
                             {"meeting", "Dienstag, 19.01.2027, 13:00 Uhr"},
                             {"place", "Raum 12"}};
        for (const auto& letter : letters)
            fields.push_back({"brief", letter});
        return session.post(path, fields);
    }

    GradeBookSession session;
    records::SchoolClass school_class;
    records::ClassGroup maths, english;
    records::Student eva, lea, tom;
    std::string path;
};

TEST_F(EarlyWarningTest, ListsTheNegativeStandingsOfTheCurrentTerm) {
    const auto page = session.get(path);
    ASSERT_EQ(page.status, 200);
    EXPECT_TRUE(contains(page.body, "value=\"" + key(eva, maths) + "\""));
    EXPECT_FALSE(contains(page.body, "value=\"" + key(eva, english) + "\""));
    EXPECT_FALSE(contains(page.body, "value=\"" + key(lea, maths) + "\""));
    EXPECT_TRUE(contains(page.body, "„Nicht genügend“"));  // the default wording

    const auto borderline = session.get(path + "?grenzfall=1");
    EXPECT_TRUE(contains(borderline.body, "value=\"" + key(lea, maths) + "\""));
    EXPECT_FALSE(contains(borderline.body, "value=\"" + key(tom, maths) + "\""));

    // One student of the class narrows the list; an odd id narrows nothing.
    const auto narrowed = session.get(path + "?grenzfall=1&schueler=" + id(lea.id));
    EXPECT_FALSE(contains(narrowed.body, "value=\"" + key(eva, maths) + "\""));
    EXPECT_TRUE(contains(narrowed.body, "value=\"" + key(lea, maths) + "\""));
    for (const char* odd : {"abc", "999999", "-1"}) {
        const auto page_for_odd = session.get(path + "?schueler=" + odd);
        EXPECT_EQ(page_for_odd.status, 200) << odd;
        EXPECT_TRUE(contains(page_for_odd.body, "value=\"" + key(eva, maths) + "\"")) << odd;
    }
    EXPECT_EQ(session.get("/klassen/999/fruehwarnung/").status, 404);
}

TEST_F(EarlyWarningTest, IssuesOneLetterAndRecordsItOnce) {
    // Letters for students without a negative standing and odd values are ignored.
    const auto reply = issue({key(eva, maths), key(tom, maths), key(eva, english), "x-y", "7"},
                             "bitte [Fach] & <mehr> üben.");
    ASSERT_EQ(reply.status, 200);
    EXPECT_EQ(reply.header("Content-Type"), "application/pdf");
    EXPECT_EQ(reply.header("Content-Disposition"),
              "attachment; filename=\"fruehwarnung-Kern-Mathematik.pdf\"");
    // Lines joined: wrapping may fall anywhere in a sentence.
    std::string text = pennrix::testing::poppler("pdftotext", reply.body);
    std::replace(text.begin(), text.end(), '\n', ' ');
    for (const char* part :
         {"Eva Kern", "Mathematik", "5,00", "1. Halbjahr", "Schularbeit 1", "beratenden Gespräch",
          "Dienstag, 19.01.2027, 13:00 Uhr", "Raum 12",
          "Liebe Eltern von Eva, bitte Mathematik & <mehr> üben.", "Vereinbarte Fördermaßnahmen"})
        EXPECT_TRUE(contains(text, part)) << part << "\n" << text;
    EXPECT_THAT(pennrix::testing::poppler("pdfinfo", reply.body),
                ::testing::ContainsRegex("Pages: +1\n"));

    const std::string today = core::Date::today().german();
    const auto recorded = observations(eva);
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0].text,
              "Frühwarnung in Mathematik ausgestellt am " + today + " (1. Halbjahr)");
    EXPECT_EQ(recorded[0].class_group_id, maths.id);
    EXPECT_TRUE(observations(tom).empty());

    // The next letters start from this wording; the warned student is marked and unticked.
    const auto again = session.get(path);
    EXPECT_TRUE(contains(again.body, "bitte [Fach] &amp; &lt;mehr&gt; üben."));
    EXPECT_TRUE(contains(again.body, "Frühwarnung am " + today));
    EXPECT_FALSE(contains(again.body, "value=\"" + key(eva, maths) + "\" id=\"brief-" +
                                          key(eva, maths) + "\" checked"));
    const auto conference = session.get("/klassen/" + id(school_class.id) + "/konferenz/");
    EXPECT_TRUE(contains(conference.body, "Frühwarnung Mathematik " + today));
    EXPECT_TRUE(contains(conference.body, "href=\"" + path + "\">Frühwarnungen schreiben"));
    EXPECT_TRUE(contains(session.get("/schueler/" + id(eva.id) + "/").body,
                         "Frühwarnung in Mathematik ausgestellt am " + today));
}

TEST_F(EarlyWarningTest, AllLettersOfAClassComeInOnePdf) {
    session.get(path + "?grenzfall=1");
    const auto reply = session.post(path, {{"grenzfall", "1"},
                                           {"wording", "Text"},
                                           {"meeting", "Montag"},
                                           {"place", "Raum 1"},
                                           {"brief", key(eva, maths)},
                                           {"brief", key(lea, maths)}});
    ASSERT_EQ(reply.status, 200);
    EXPECT_EQ(reply.header("Content-Disposition"),
              "attachment; filename=\"fruehwarnungen-" + school_class.name + ".pdf\"");
    EXPECT_THAT(pennrix::testing::poppler("pdfinfo", reply.body),
                ::testing::ContainsRegex("Pages: +2\n"));
    EXPECT_EQ(observations(eva).size(), 1u);
    EXPECT_EQ(observations(lea).size(), 1u);
}

TEST_F(EarlyWarningTest, NothingIsIssuedWithoutAValidChoice) {
    const struct {
        std::vector<std::string> letters;
        HeaderList fields;
        std::string message;
    } cases[] = {
        {{key(tom, maths), "abc"}, {}, "Bitte mindestens einen Brief auswählen."},
        {{}, {}, "Bitte mindestens einen Brief auswählen."},
        {{key(eva, maths)}, {{"place", " "}}, "Dieses Feld ist zwingend erforderlich."},
    };
    for (const auto& test : cases) {
        HeaderList fields = {{"wording", "Text"}, {"meeting", "Montag"}, {"place", "Raum 1"}};
        for (const auto& [name, value] : test.fields) {
            for (auto& field : fields) {
                if (field.first == name)
                    field.second = value;
            }
        }
        for (const auto& letter : test.letters)
            fields.push_back({"brief", letter});
        const auto reply = session.post(path, fields);
        EXPECT_EQ(reply.status, 200);
        EXPECT_TRUE(contains(reply.body, test.message)) << test.message;
    }
    EXPECT_TRUE(observations(eva).empty());
    EXPECT_TRUE(observations(tom).empty());
}

// The start page links each class's counts of students at risk in the term the conference
// opens on; the counts come as JSON.
TEST_F(EarlyWarningTest, CountsTheStudentsAtRiskPerClass) {
    const auto other = session.add_class("4B");
    session.add_student(other, "Max", "Gut");
    const std::string risks = "/klassen/" + id(school_class.id) + "/gefaehrdet.json";
    EXPECT_TRUE(contains(session.get("/").body, "data-risk-counts=\"" + risks + "\""));
    const auto counts = session.get(risks);
    ASSERT_EQ(counts.status, 200);
    EXPECT_EQ(counts.header("Content-Type"), "application/json");
    EXPECT_EQ(counts.body, "{\"negativ\":1,\"grenzfall\":1}");
    EXPECT_EQ(session.get("/klassen/" + id(other.id) + "/gefaehrdet.json").body,
              "{\"negativ\":0,\"grenzfall\":0}");
    EXPECT_EQ(session.get("/klassen/999/gefaehrdet.json").status, 404);
}

}  // namespace
}  // namespace pennrix::test
