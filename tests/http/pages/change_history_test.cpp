// The change history page: both logs merged, newest first.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "history_table.h"
#include "page_session.h"

namespace pennrix::test {
namespace {

using records::EntryType;
using records::Term;

// Both timestamps are set by hand through SQL, so the expected order does not depend on how
// quickly the two posts follow each other.
TEST(ChangeHistoryPage, MergesRecordChangesAndResultChangesNewestFirst) {
    PageSession session;
    auto year = session.add_year("2025/26", "2025-09-01", true);
    auto school_class = session.add_class(year, "2A");
    auto group = session.add_subject(school_class, "Mathematik");
    auto mia = session.add_student(school_class, "Muster", "Mia");
    auto homework = session.add_category(group, "Hausübung", EntryType::NOTE);
    auto assessment = session.add_assessment(homework, "HÜ 1", Term::FIRST);
    std::string klasse =
        "/klassen/" + std::to_string(school_class.id) + "/?fach=" + std::to_string(group.id);
    std::string m = std::to_string(mia.id);

    // Asked before the first post: the records set up above leave both logs empty, so the page
    // shows its placeholder.
    EXPECT_NE(session.get("/verlauf/").body.find("Noch keine Änderungen."), std::string::npos);
    // A result change, then a final grade, a second later each.
    ASSERT_EQ(session
                  .post(klasse, {{"action", "save_inline_grades"},
                                 {"assessment_id", std::to_string(assessment.id)},
                                 {m + "-value", "2"}})
                  .status,
              302);
    // Without a WHERE clause this stamps the whole result log. The final grade below gets 09:00,
    // one hour later, and must therefore be listed first.
    session.db().exec("UPDATE grades_gradeauditlog SET changed_at = '2026-01-10 08:00:00'");
    ASSERT_EQ(
        session.post(klasse + "&bereich=abschlussnoten", {{"midyear_grade_" + m, "2"}}).status,
        302);
    session.db().exec("UPDATE grades_changelog SET changed_at = '2026-01-10 09:00:00'");

    auto page = session.get("/verlauf/");
    ASSERT_EQ(page.status, 200);
    // A final grade is logged as entered, "2", while a result appears with one decimal, "2,0".
    auto final_grade = page.body.find("<td>Schulnachricht</td><td></td><td>2</td>");
    auto result = page.body.find("<td>Note Muster Mia</td><td></td><td>2,0</td>");
    ASSERT_NE(final_grade, std::string::npos) << page.body;
    ASSERT_NE(result, std::string::npos);
    // Offsets into the HTML stand for the order on the page: the smaller offset is the higher,
    // newer row.
    EXPECT_LT(final_grade, result);
    EXPECT_NE(page.body.find("<td>Abschlussnote</td>"), std::string::npos);
    // The match ends after the date, so the displayed time is not tested.
    EXPECT_NE(page.body.find("10.01.2026 "), std::string::npos);
    EXPECT_EQ(session.post("/verlauf/", {}).status, 200);
}

// The page without parameters: both logs' newest entries merged by time, change log rows ahead
// on equal times, one row per changed result field, with exactly these texts.
TEST(ChangeHistoryPage, UnfilteredPageKeepsItsRowsAndTexts) {
    // Times show in Vienna time, as the program sets it at its start.
    setenv("TZ", "Europe/Vienna", 1);
    tzset();
    PageSession session;
    auto year = session.add_year("2025/26", "2025-09-01", true);
    auto school_class = session.add_class(year, "2A");
    auto group = session.add_subject(school_class, "Mathematik");
    auto mia = session.add_student(school_class, "Muster", "Mia");
    auto ben = session.add_student(school_class, "Berg", "Ben");
    auto tests = session.add_category(group, "Test", EntryType::POINTS);
    auto test = session.add_assessment(tests, "Test 1", Term::FIRST, "40");
    auto mia_grade = session.set_grade(test, mia, "", "31");
    auto ben_grade = session.set_grade(test, ben, "", "");
    auto audit = [&](std::int64_t grade_id, const std::string& when, const std::string& values) {
        session.db().exec(
            "INSERT INTO grades_gradeauditlog (grade_id, changed_at, old_value, new_value, "
            "old_points, new_points, old_participation_symbol, new_participation_symbol, "
            "old_is_excused, new_is_excused, old_comment, new_comment) VALUES (" +
            std::to_string(grade_id) + ", '" + when + "', " + values + ")");
    };
    auto change = [&](const std::string& when, const std::string& values) {
        session.db().exec(
            "INSERT INTO grades_changelog (changed_at, object_type, object_id, object_label, "
            "context, field_label, old_value, new_value) VALUES ('" +
            when + "', " + values + ")");
    };
    audit(mia_grade.id, "2026-01-10 08:00:00",
          "NULL, NULL, 30, 31, '', '', FALSE, FALSE, 'knapp', 'knapp.'");
    audit(ben_grade.id, "2026-01-10 09:00:00.250000",
          "NULL, NULL, NULL, NULL, '', '', FALSE, TRUE, '', ''");
    audit(mia_grade.id, "2026-01-10 07:00:00",
          "NULL, NULL, NULL, 30, '', '', FALSE, FALSE, '', ''");
    audit(ben_grade.id, "2026-01-10 06:00:00",
          "NULL, NULL, NULL, NULL, '', '', FALSE, FALSE, '', ''");
    change("2026-01-10 10:00:00",
           "'final_grade', 1, 'Muster, Mia - 2A - Mathematik', '2025/26 · 2A · Mathematik', "
           "'Schulnachricht', '', '2'");
    change("2026-01-10 07:00:00",
           "'student', 99, 'Alt, Anna', '2025/26 · 2A', 'Gelöscht', '3 Noten', ''");
    change("2026-01-10 07:00:00", "'assessment', " + std::to_string(test.id) +
                                      ", 'Test 1', '2025/26 · 2A · Mathematik', 'Titel', "
                                      "'Test', 'Test 1'");

    auto page = session.get("/verlauf/");
    ASSERT_EQ(page.status, 200);
    EXPECT_EQ(
        history_columns(page.body, {"Zeit", "Art", "Objekt", "Zuordnung", "Feld", "Alt", "Neu"}),
        (std::vector<std::string>{
            "10.01.2026 11:00 | Abschlussnote | Muster, Mia - 2A - Mathematik | 2025/26 · "
            "2A · Mathematik | Schulnachricht |  | 2",
            "10.01.2026 10:00 | Note | Test 1 | 2025/26 · 2A · Mathematik | Entschuldigt "
            "Berg Ben | nein | ja",
            "10.01.2026 09:00 | Note | Test 1 | 2025/26 · 2A · Mathematik | Punkte Muster "
            "Mia | 30,00 | 31,00",
            "10.01.2026 09:00 | Note | Test 1 | 2025/26 · 2A · Mathematik | Kommentar "
            "Muster Mia | knapp | knapp.",
            "10.01.2026 08:00 | Leistung | Test 1 | 2025/26 · 2A · Mathematik | Titel | "
            "Test | Test 1",
            "10.01.2026 08:00 | Schüler | Alt, Anna | 2025/26 · 2A | Gelöscht | 3 Noten | ",
            "10.01.2026 08:00 | Note | Test 1 | 2025/26 · 2A · Mathematik | Punkte Muster "
            "Mia |  | 30,00",
        }));
}

}  // namespace
}  // namespace pennrix::test
