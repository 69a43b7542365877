// The class workspace over a real server: selection by query, the term rules, quick creation of
// assessments, the active term, inline entry of a column and the final grades.
#include <gtest/gtest.h>

#include "page_session.h"
#include "records/assessment_repository.h"
#include "records/class_group_repository.h"
#include "records/final_grade_repository.h"
#include "records/grade_category_repository.h"
#include "records/grade_repository.h"
#include "records/history_repository.h"

namespace pennrix::test {
namespace {

using records::EntryType;
using records::Term;

// One class with one subject and one student, built afresh for each test. The subject starts in
// the second term, while the builder's default is the first, so a test can tell the active term
// from a mere default.
class WorkspaceTest : public ::testing::Test {
  protected:
    WorkspaceTest()
        : year(session.add_year("2025/26", "2025-09-01", true)),
          school_class(session.add_class(year, "2A")),
          group(session.add_subject(school_class, "Mathematik", Term::SECOND)),
          mia(session.add_student(school_class, "Muster", "Mia")) {}

    // Appends the query as it stands, so the caller supplies the "?".
    std::string path(const std::string& query = "") const {
        return "/klassen/" + std::to_string(school_class.id) + "/" + query;
    }
    // Begins the query, so further parameters follow it with "&".
    std::string fach() const { return "?fach=" + std::to_string(group.id); }

    // Reads the first assessment of the subject's list. The tests call it while the subject has
    // just one, so the order does not matter; at() throws if none was created.
    records::Assessment newest_assessment() {
        return records::AssessmentRepository(session.db()).list_by_class_group(group.id).at(0);
    }

    // Must stay the first member: members are initialised in the order of their declaration, and
    // the builders for the year, class, subject and student all need the session. Each of those in
    // turn uses one declared before it.
    PageSession session;
    records::SchoolYear year;
    records::SchoolClass school_class;
    records::ClassGroup group;
    records::Student mia;
};

TEST_F(WorkspaceTest, QuickCreatedAssessmentsGoIntoTheTermOfTheView) {
    auto homework = session.add_category(group, "Hausübung", EntryType::NOTE);
    // The fields of the quick form carry the category id in their names, so the prefix has to
    // match the category_id that is posted.
    std::string prefix = "assessment_" + std::to_string(homework.id);
    // The term stored with the assessment and the halbjahr value in the redirect are kept apart,
    // because they differ for the view of the whole year.
    struct Case {
        std::string query;
        Term expected;
        std::string location_term;
    };
    // "gesamt" is a view and not a term: the assessment goes into the active second term, while
    // the redirect stays on "gesamt". The unknown 7 is handled like a missing value and gives 2 in
    // both places.
    const Case cases[] = {{"", Term::SECOND, "2"},  // no halbjahr: the active term
                          {"&halbjahr=1", Term::FIRST, "1"},
                          {"&halbjahr=gesamt", Term::SECOND, "gesamt"},
                          {"&halbjahr=7", Term::SECOND, "2"}};
    for (const auto& each : cases) {
        auto reply = session.post(path(fach() + each.query),
                                  {{"action", "create_assessment"},
                                   {"category_id", std::to_string(homework.id)},
                                   {prefix + "-title", "HÜ " + each.location_term},
                                   {prefix + "-date", "2026-03-02"}});
        ASSERT_EQ(reply.status, 302) << each.query;
        auto created = newest_assessment();
        EXPECT_EQ(created.term, each.expected) << each.query;
        // The redirect selects the new assessment in its category, and it names the term even when
        // the request had none.
        EXPECT_EQ(reply.header("Location"),
                  path(fach() + "&halbjahr=" + each.location_term +
                       "&bereich=leistungen&kategorie=" + std::to_string(homework.id) +
                       "&leistung=" + std::to_string(created.id)));
        // The ids sort the same day's assessments by title, newest title last here.
        records::AssessmentRepository(session.db()).remove(created.id);
    }
}

TEST_F(WorkspaceTest, TheQuickFormNeedsMaximumPointsUnlessTheTemplateHasThem) {
    // The category has no template of its own, so a maximum can come only from the form or from
    // the template chosen in it.
    auto exam = session.add_category(group, "Schularbeit", EntryType::POINTS);
    auto plain = session.add_template("Ohne Maximum", false);
    auto twenty = session.add_template("Zwanzig", false, "20");
    std::string prefix = "assessment_" + std::to_string(exam.id);
    // Posts the same assessment each time and varies the two fields that matter; an empty scale
    // means that no template was chosen.
    auto post = [&](const std::string& scale, const std::string& max_points) {
        return session.post(path(fach()), {{"action", "create_assessment"},
                                           {"category_id", std::to_string(exam.id)},
                                           {prefix + "-title", "SA 1"},
                                           {prefix + "-date", "2026-03-02"},
                                           {prefix + "-grade_scale_template", scale},
                                           {prefix + "-max_points", max_points}});
    };
    // Four refusals: no template, and a template without a maximum, each with an empty field and
    // with 0. Zero points count as missing.
    for (const auto& scale : {std::string(), std::to_string(plain.id)}) {
        for (const char* max_points : {"", "0"}) {
            auto refused = post(scale, max_points);
            EXPECT_EQ(refused.status, 200);
            EXPECT_TRUE(
                contains(refused.body, "Maximalpunkte sind für Punkte-Leistungen erforderlich."));
            EXPECT_TRUE(contains(refused.body, "value=\"SA 1\""));  // what was typed stays
        }
    }
    // Checked before the valid post, so that the one assessment found later must come from it.
    EXPECT_EQ(session.count("grades_assessment"), 0);

    // The same empty field is accepted now, since the chosen template supplies its default of 20.
    ASSERT_EQ(post(std::to_string(twenty.id), "").status, 302);
    auto created = newest_assessment();
    EXPECT_EQ(*created.max_points, dec("20.00"));
    // The form posted neither thresholds nor step nor weight; they are filled in on saving and
    // stored with the assessment itself.
    EXPECT_EQ(created.threshold_1_percent, dec("95.00"));
    EXPECT_EQ(created.threshold_4_percent, dec("55.00"));
    EXPECT_EQ(created.point_step, dec("0.50"));
    EXPECT_EQ(created.weight, dec("1.00"));

    // A category of another subject or nothing at all creates nothing and shows the page.
    auto other = session.add_subject(school_class, "Physik");
    // The category exists, but under another subject than the one in the address. The other two
    // ids in the loop are no number and empty, and they end the same way: status 200 and no new
    // record.
    auto foreign = session.add_category(other, "Test", EntryType::NOTE);
    for (const std::string& id : {std::to_string(foreign.id), std::string("x"), std::string()}) {
        auto reply = session.post(path(fach()), {{"action", "create_assessment"},
                                                 {"category_id", id},
                                                 {"assessment_" + id + "-title", "Fremd"},
                                                 {"assessment_" + id + "-date", "2026-03-02"}});
        EXPECT_EQ(reply.status, 200);
    }
    EXPECT_EQ(session.count("grades_assessment"), 1);
}

TEST_F(WorkspaceTest, TheTermViewListsOnlyItsAssessmentsAndPicksTheFirstCategoryWithSome) {
    auto exam = session.add_category(group, "Schularbeit", EntryType::POINTS);
    auto homework = session.add_category(group, "Hausübung", EntryType::NOTE);
    // Each term has an assessment in a different category. Hausübung comes first by name but is
    // empty in term 1, so that view has to open Schularbeit for "SA Herbst" to appear.
    session.add_assessment(exam, "SA Herbst", Term::FIRST, "20");
    session.add_assessment(homework, "HÜ Frühling", Term::SECOND);
    auto first_term = session.get(path(fach() + "&halbjahr=1"));
    ASSERT_EQ(first_term.status, 200);
    EXPECT_TRUE(contains(first_term.body, "SA Herbst"));
    EXPECT_FALSE(contains(first_term.body, "HÜ Frühling"));
    // The page names the term that new assessments get, which follows the view: term 1 here,
    // although term 2 is the active one.
    EXPECT_TRUE(contains(first_term.body, "Neue Leistungen kommen ins 1. Halbjahr."));
    // The button is offered because the viewed term is not the active one; in the default view
    // below, both are term 2 and it is gone.
    EXPECT_TRUE(contains(first_term.body, "Als aktuelles Halbjahr festlegen"));
    EXPECT_TRUE(contains(first_term.body, "2. Halbjahr (aktuell)"));

    auto default_view = session.get(path(fach()));
    EXPECT_TRUE(contains(default_view.body, "HÜ Frühling"));
    EXPECT_FALSE(contains(default_view.body, "Als aktuelles Halbjahr festlegen"));
    EXPECT_TRUE(contains(default_view.body, "Neue Leistungen kommen ins 2. Halbjahr."));
}

TEST_F(WorkspaceTest, SettingTheActiveTermStoresItAndSaysSo) {
    // The fixture starts in the second term, so the subject is put back to the first; otherwise
    // the switch would change nothing.
    group.active_term = Term::FIRST;
    records::ClassGroupRepository(session.db()).save(group);
    auto reply = session.post(path(fach() + "&halbjahr=2&bereich=leistungen"),
                              {{"action", "set_active_term"}, {"active_term", "2"}});
    ASSERT_EQ(reply.status, 302);
    // The redirect keeps the term and the section of the address that was posted to.
    EXPECT_EQ(reply.header("Location"), path(fach() + "&halbjahr=2&bereich=leistungen"));
    EXPECT_EQ(session.messages_after(reply),
              std::vector<std::string>{"success: Aktuelles Halbjahr ist jetzt das 2. Halbjahr."});
    EXPECT_EQ(records::ClassGroupRepository(session.db()).get(group.id).active_term, Term::SECOND);
    EXPECT_FALSE(contains(session.get(path(fach() + "&halbjahr=2")).body,
                          "Als aktuelles Halbjahr festlegen"));

    // There is no term 3. The post still ends in a redirect, but without a success message.
    auto odd = session.post(path(fach() + "&halbjahr=2"),
                            {{"action", "set_active_term"}, {"active_term", "3"}});
    EXPECT_EQ(odd.status, 302);
    EXPECT_TRUE(session.messages_after(odd).empty());
}

TEST_F(WorkspaceTest, OddQueryValuesNeverBreakThePage) {
    // Text, unknown and negative ids, an unknown section, an encoded zero byte, empty values and a
    // number too large for 64 bits. Each is ignored and the page is shown with status 200.
    const char* queries[] = {"?fach=abc",     "?fach=999999",
                             "?fach=-1",      "?bereich=zzz",
                             "?halbjahr=%00", "?leistung=abc&kategorie=-5",
                             "?fach=",        "?leistung=99999999999999999999"};
    for (const char* query : queries) {
        auto reply = session.get(path(query));
        EXPECT_EQ(reply.status, 200) << query;
    }
    // The class in the path is required, so an unknown one is a 404, in contrast to the query
    // values above.
    EXPECT_EQ(session.get("/klassen/987654/").status, 404);
    // A subject of another class is not selected here, and a POST for it changes nothing.
    auto other_class = session.add_class(year, "2B");
    // The builder puts this subject into the first term, so the posted change to term 2 would be
    // visible in the database.
    auto foreign = session.add_subject(other_class, "Biologie");
    auto shown = session.get(path("?fach=" + std::to_string(foreign.id)));
    EXPECT_EQ(shown.status, 200);
    EXPECT_FALSE(contains(shown.body, "Biologie"));
    auto posted = session.post(path("?fach=" + std::to_string(foreign.id)),
                               {{"action", "set_active_term"}, {"active_term", "2"}});
    // Status 200 shows that the action was not carried out; a successful switch answers with a
    // redirect.
    EXPECT_EQ(posted.status, 200);
    EXPECT_EQ(records::ClassGroupRepository(session.db()).get(foreign.id).active_term, Term::FIRST);
}

TEST_F(WorkspaceTest, AParticipationRowStoresOnlyItsSymbol) {
    auto participation = session.add_category(group, "Mitarbeit", EntryType::PARTICIPATION);
    auto assessment = session.add_assessment(participation, "Mitarbeit März", Term::SECOND);
    std::string id = std::to_string(mia.id);
    // The row's fields are named after the student's id. Value and points are posted along with
    // the symbol to show that the entry type of the category decides which of them is stored.
    auto reply = session.post(path(fach()), {{"action", "save_inline_grades"},
                                             {"assessment_id", std::to_string(assessment.id)},
                                             {id + "-participation_symbol", "+"},
                                             {id + "-value", "5"},
                                             {id + "-points", "10"}});
    ASSERT_EQ(reply.status, 302);
    // The address had no halbjahr, so the redirect fills in the active term and returns to the
    // same assessment.
    EXPECT_EQ(reply.header("Location"), path(fach() + "&halbjahr=2&bereich=leistungen&kategorie=" +
                                             std::to_string(participation.id) +
                                             "&leistung=" + std::to_string(assessment.id)));
    // Grades are looked up by student and assessment together. Value and points must be empty, not
    // merely hidden on the page.
    auto grade = *records::GradeRepository(session.db()).find_for(mia.id, assessment.id);
    EXPECT_EQ(grade.participation_symbol, "+");
    EXPECT_FALSE(grade.value);
    EXPECT_FALSE(grade.points);
}

TEST_F(WorkspaceTest, AnInvalidRowKeepsWhatWasTypedWhileValidRowsAreStored) {
    auto homework = session.add_category(group, "Hausübung", EntryType::NOTE);
    auto assessment = session.add_assessment(homework, "HÜ 1", Term::SECOND);
    auto zoe = session.add_student(school_class, "Zander", "Zoe");
    // Mia's 2 is a valid grade, Zoe's 7 is not. Her comment would be fine alone, but it belongs to
    // the same row.
    auto reply = session.post(path(fach()), {{"action", "save_inline_grades"},
                                             {"assessment_id", std::to_string(assessment.id)},
                                             {std::to_string(mia.id) + "-value", "2"},
                                             {std::to_string(zoe.id) + "-value", "7"},
                                             {std::to_string(zoe.id) + "-comment", "nachreichen"}});
    // One invalid row is enough for the page to come back with status 200 instead of a redirect,
    // even though Mia's row has been saved.
    ASSERT_EQ(reply.status, 200);
    EXPECT_TRUE(contains(reply.body, "grade-row has-error"));
    // The refused row shows the typed comment again, while the database check below finds it
    // empty.
    EXPECT_TRUE(contains(reply.body, "value=\"nachreichen\""));
    EXPECT_TRUE(contains(reply.body, "Eintragen: HÜ 1"));
    records::GradeRepository grades(session.db());
    EXPECT_EQ(*grades.find_for(mia.id, assessment.id)->value, dec("2.0"));
    // Zoe has a grade record, but without value or comment: a row is stored as a whole or not at
    // all.
    EXPECT_FALSE(grades.find_for(zoe.id, assessment.id)->value);
    EXPECT_EQ(grades.find_for(zoe.id, assessment.id)->comment, "");

    // An assessment of another subject is not saved through this one.
    auto other = session.add_subject(school_class, "Physik");
    // The assessment exists, but it belongs to Physik while the address selects Mathematik.
    auto foreign = session.add_assessment(session.add_category(other, "HÜ", EntryType::NOTE),
                                          "Fremd", Term::FIRST);
    auto refused = session.post(path(fach()), {{"action", "save_inline_grades"},
                                               {"assessment_id", std::to_string(foreign.id)},
                                               {std::to_string(mia.id) + "-value", "1"}});
    EXPECT_EQ(refused.status, 200);
    // Here there is no grade record at all, unlike Zoe's empty one above, so the post was turned
    // down before any row was handled.
    EXPECT_FALSE(grades.find_for(mia.id, foreign.id));
}

TEST_F(WorkspaceTest, FinalGradesAreStoredAndTheSwitchMovesOnlyFromTheFirstTerm) {
    auto zoe = session.add_student(school_class, "Zander", "Zoe");
    std::string m = std::to_string(mia.id);
    std::string z = std::to_string(zoe.id);
    auto reply =
        session.post(path(fach() + "&bereich=abschlussnoten"), {{"action", "save_final_grades"},
                                                                {"midyear_grade_" + m, "2"},
                                                                {"final_grade_" + m, ""},
                                                                {"midyear_grade_" + z, "9"},
                                                                {"final_grade_" + z, "3"},
                                                                {"switch_to_second_term", "on"}});
    ASSERT_EQ(reply.status, 302);
    EXPECT_EQ(reply.header("Location"), path(fach() + "&halbjahr=gesamt&bereich=abschlussnoten"));
    auto messages = session.messages_after(reply);
    // No term message: the subject is already in term 2. Zoe's refused row is named, not counted.
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], "success: Abschlussnoten von 1 Schüler gespeichert, davon 1 geändert.");
    EXPECT_TRUE(messages[1].starts_with("error: ")) << messages[1];
    records::FinalGradeRepository final_grades(session.db());
    EXPECT_EQ(final_grades.find_for(mia.id, group.id)->midyear_grade, 2);
    EXPECT_FALSE(final_grades.find_for(mia.id, group.id)->final_grade);
    EXPECT_FALSE(final_grades.find_for(zoe.id, group.id)->midyear_grade);
    EXPECT_EQ(final_grades.find_for(zoe.id, group.id)->final_grade, 3);
}

TEST_F(WorkspaceTest, InlineSavingAuditsOnlyChangedResults) {
    auto homework = session.add_category(group, "Hausübung", EntryType::NOTE);
    auto assessment = session.add_assessment(homework, "HÜ 1", Term::SECOND);
    auto zoe = session.add_student(school_class, "Zander", "Zoe");
    // Stored directly in the database, so Zoe already has a result before the page saves the
    // column.
    session.set_grade(assessment, zoe, "3");
    std::string m = std::to_string(mia.id);
    std::string z = std::to_string(zoe.id);
    // Both rows are posted, but only Mia's result is new. Zoe's "3.0" is compared as a number and
    // not as text with the stored 3.
    auto reply = session.post(path(fach()), {{"action", "save_inline_grades"},
                                             {"assessment_id", std::to_string(assessment.id)},
                                             {m + "-value", "2"},
                                             {m + "-comment", "sauber"},
                                             {z + "-value", "3.0"}});
    ASSERT_EQ(reply.status, 302);
    auto grade = *records::GradeRepository(session.db()).find_for(mia.id, assessment.id);
    EXPECT_EQ(*grade.value, dec("2.0"));
    EXPECT_EQ(grade.comment, "sauber");
    auto entries = records::GradeAuditLogRepository(session.db()).list();
    ASSERT_EQ(entries.size(), 1u);  // Zoe's 3 equals 3.0: no entry
    EXPECT_EQ(entries[0].grade_id, grade.id);
    // Mia had no earlier result, so the old value is empty and not 0.
    EXPECT_FALSE(entries[0].old_value);
    EXPECT_EQ(*entries[0].new_value, dec("2.0"));
    EXPECT_EQ(entries[0].new_comment, "sauber");

    // The shown page carries the comment in its own element and the row's entry fields.
    auto page = session.get(*reply.header("Location"));
    EXPECT_TRUE(contains(page.body, R"(<span class="grade-note-comment">sauber</span>)"));
    // The redirect carries the assessment's id, and the page marks its row as the selected one.
    EXPECT_TRUE(contains(page.body, R"(class="assessment-row active")"));
    EXPECT_TRUE(contains(page.body, "Muster, Mia"));
}

TEST_F(WorkspaceTest, FinalGradesAreLoggedFieldByField) {
    std::string m = std::to_string(mia.id);
    // Posts the final grades section for Mia and varies only the midyear grade. No action field is
    // sent; the section in the address is enough for the grades to be stored.
    auto save = [&](const std::string& midyear) {
        return session.post(path(fach() + "&bereich=abschlussnoten"),
                            {{"midyear_grade_" + m, midyear}, {"final_grade_" + m, ""}});
    };
    ASSERT_EQ(save("2").status, 302);
    ASSERT_EQ(save("3").status, 302);
    ASSERT_EQ(save("3").status, 302);  // unchanged: nothing more
    auto entries = records::ChangeLogRepository(session.db()).list();
    // Three saves, two entries: the second "3" changes nothing, and the final grade that stays
    // empty is not logged either.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].object_type, "final_grade");
    // The context names year, class and subject as text, so an entry can be read without looking
    // up the records.
    EXPECT_EQ(entries[0].context, "2025/26 · 2A · Mathematik");
    EXPECT_EQ(std::make_tuple(entries[0].field_label, entries[0].old_value, entries[0].new_value),
              std::make_tuple(std::string("Schulnachricht"), std::string("2"), std::string("3")));
    // The list starts with the newest entry, so the first save stands last. Its old value is empty
    // text, because no grade had been entered.
    EXPECT_EQ(std::make_tuple(entries[1].field_label, entries[1].old_value, entries[1].new_value),
              std::make_tuple(std::string("Schulnachricht"), std::string(), std::string("2")));
}

TEST_F(WorkspaceTest, TheSubjectMatrixShowsAveragesAndBandedStandings) {
    auto homework = session.add_category(group, "Hausübung", EntryType::NOTE);
    // The weight of 3 makes this category dominate the average, so leaving it out would change the
    // result clearly: 4.50 instead of 4.875.
    auto inactive = session.add_category(group, "Alt", EntryType::NOTE, "3");
    // The builder stores categories as active, so the flag is cleared here and saved again.
    inactive.is_active = false;
    records::GradeCategoryRepository(session.db()).save(inactive);
    // The two grades lie in different terms, and the average below contains both: the matrix
    // covers the whole year even though term 2 is active.
    auto first = session.add_assessment(homework, "HÜ 1", Term::FIRST);
    auto second = session.add_assessment(inactive, "Alt 1", Term::SECOND);
    session.set_grade(first, mia, "4.5");
    session.set_grade(second, mia, "5");
    auto page = session.get(path(fach() + "&bereich=matrix"));
    ASSERT_EQ(page.status, 200);
    EXPECT_TRUE(contains(page.body, "Fach auf einen Blick"));
    // The link of the section that is open is marked as the current page.
    EXPECT_TRUE(contains(page.body, R"(aria-current="page">Fachmatrix</a>)"));
    // The inactive category counts: (4.5 × 1 + 5 × 3) / 4 = 4.875.
    EXPECT_TRUE(
        contains(page.body, "band-negativ\">4,88 <span class=\"band-label\">negativ</span>"))
        << page.body;
    // The average of Hausübung alone, from its single grade 4.5. Averages are shown with two
    // decimals and a comma, so 4.875 appears as 4,88 above.
    EXPECT_TRUE(contains(page.body, ">4,50<"));
}
}  // namespace
}  // namespace pennrix::test
