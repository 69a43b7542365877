// The change history page: both logs merged, newest first.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace pennrix::test
