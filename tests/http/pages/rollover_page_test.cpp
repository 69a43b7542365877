// The rollover page over a real server: suggestions, refusals shown on the page, and the new
// year with its copied classes.
#include <gtest/gtest.h>

#include "page_session.h"
#include "records/school_class_repository.h"
#include "records/school_year_repository.h"

namespace pennrix::test {
namespace {

// The suggestions come from the stored year moved on by one: 2025/26 gives 2026/27, the start
// 2025-09-01 gives 2026-09-01 and the end 2026-07-05 gives 2027-07-05. In the class name only the
// leading number counts up, so 2A_1 becomes 3A_1 and keeps its suffix.
TEST(RolloverPage, SuggestsTheNextYearAndItsClassNames) {
    PageSession session;
    EXPECT_EQ(session.get("/schuljahre/wechsel/").status, 200);  // no year yet
    auto year = session.add_year("2025/26", "2025-09-01", true);
    records::SchoolYearRepository years(session.db());
    // add_year takes no end date, so the test stores a known one; the expected ends_on value
    // depends on it.
    year.ends_on = *core::Date::parse_iso("2026-07-05");
    years.save(year);
    auto school_class = session.add_class(year, "2A_1");
    session.add_subject(school_class, "Mathematik");
    session.add_student(school_class, "Muster", "Mia");
    session.add_student(school_class, "Weg", "Wanda", false);

    auto page = session.get("/schuljahre/wechsel/");
    EXPECT_EQ(page.status, 200);
    for (const auto* text :
         {"name=\"year_name\" value=\"2026/27\"", "name=\"starts_on\" value=\"2026-09-01\"",
          "name=\"ends_on\" value=\"2027-07-05\"", "value=\"3A_1\"", "Mathematik"}) {
        EXPECT_TRUE(contains(page.body, text)) << text;
    }
    // The class id is part of the field name and ties the take_ box to the name_ field of the same
    // class. The box starts ticked.
    auto take = "name=\"take_" + std::to_string(school_class.id) + "\" value=\"1\" checked";
    EXPECT_TRUE(contains(page.body, take));
}

TEST(RolloverPage, RefusesWithMessagesAndKeepsWhatWasPosted) {
    PageSession session;
    auto year = session.add_year("2025/26", "2025-09-01", true);
    auto a = session.add_class(year, "2A");
    auto b = session.add_class(year, "2B");
    // Both problems are reported in one reply. "3a" and " 3A " count as the same name, so the
    // comparison ignores case and outer spaces.
    auto reply = session.post("/schuljahre/wechsel/", {{"year_name", "2025/26"},
                                                       {"starts_on", "2026-09-01"},
                                                       {"ends_on", "2027-07-05"},
                                                       {"take_" + std::to_string(a.id), "1"},
                                                       {"name_" + std::to_string(a.id), "3a"},
                                                       {"take_" + std::to_string(b.id), "1"},
                                                       {"name_" + std::to_string(b.id), " 3A "}});
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(session.messages_of(reply),
              (std::vector<std::string>{"error: Das Schuljahr 2025/26 existiert bereits.",
                                        "error: Der Klassenname 3A ist doppelt vergeben."}));
    // Trimming serves the check alone: the field comes back with its spaces, as it was posted.
    EXPECT_TRUE(contains(reply.body, "value=\" 3A \""));
    EXPECT_EQ(session.count("grades_schoolyear"), 1);
}

TEST(RolloverPage, CreatesTheActiveYearWithTheChosenClasses) {
    PageSession session;
    auto year = session.add_year("2025/26", "2025-09-01", true);
    auto a = session.add_class(year, "2A");
    session.add_student(a, "Muster", "Mia");
    session.add_student(a, "Weg", "Wanda", false);
    // 2B gets no take_ field in the post, so the new year must end up with one class although the
    // old one has two.
    session.add_class(year, "2B");
    auto reply = session.post("/schuljahre/wechsel/", {{"year_name", " 2026/27 "},
                                                       {"starts_on", "2026-09-01"},
                                                       {"ends_on", "2027-07-05"},
                                                       {"take_" + std::to_string(a.id), "1"},
                                                       {"name_" + std::to_string(a.id), "3A"}});
    EXPECT_EQ(reply.status, 302);
    EXPECT_EQ(reply.header("Location"), "/");
    // The message counts what was copied, not what the old year holds: one of two classes, and one
    // of two students because Wanda is inactive.
    EXPECT_EQ(session.messages_after(reply),
              std::vector<std::string>{"success: Schuljahr 2026/27 wurde angelegt: 1 Klassen, 1 "
                                       "Schüler übernommen. Noten und Leistungen bleiben im "
                                       "alten Schuljahr."});
    // The post has no is_active field; the new year becomes the current one by the rollover
    // itself.
    auto current = records::SchoolYearRepository(session.db()).current();
    ASSERT_TRUE(current);
    EXPECT_EQ(current->name, "2026/27");
    auto classes = records::SchoolClassRepository(session.db()).list_by_year(current->id);
    ASSERT_EQ(classes.size(), 1u);
    EXPECT_EQ(classes[0].name, "3A");
    // Students are copied, not moved: Mia and Wanda in 2A plus Mia's copy in 3A make 3.
    EXPECT_EQ(session.count("grades_student"), 3);
    EXPECT_EQ(session.count("grades_changelog"), 0);
}

}  // namespace
}  // namespace pennrix::test
