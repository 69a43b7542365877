// The change history's filters, its readable rows and its paging by time.
#include <gtest/gtest.h>

#include <set>

#include "core/date_time.h"
#include "history_book.h"
#include "history_table.h"

namespace pennrix::test {
namespace {

class HistoryFilterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        book.save_column(book.test, {{book.mia, "25"}, {book.ben, ""}});
        book.save_column(book.test, {{book.mia, "26"}, {book.ben, "30", "krank", true}});
        book.save_column(book.dictation, {{book.lea, "2"}});
        auto& db = book.session.db();
        std::string now = core::Timestamp::now().stored();
        db.exec(
            "INSERT INTO grades_changelog (changed_at, object_type, object_id, object_label, "
            "context, field_label, old_value, new_value) VALUES ('" +
            now + "', 'assessment', " + std::to_string(book.test.id) +
            ", 'Test 1', '2025/26 · 2A · Mathematik', 'Titel', 'Test', 'Test 1'), ('" + now +
            "', 'student', 999, 'Alt, Anna', '2025/26 · 2A', 'Gelöscht', '', '')");
        std::string workspace = "/klassen/" + std::to_string(book.class_2a.id) +
                                "/?fach=" + std::to_string(book.maths.id);
        auto saved = book.session.post(workspace + "&bereich=abschlussnoten",
                                       {{"midyear_grade_" + std::to_string(book.mia.id), "2"}});
        ASSERT_EQ(saved.status, 302);
    }

    // The "Feld" texts of the rows the filtered page shows, newest first.
    std::vector<std::string> labels(const std::string& query) {
        auto page = book.session.get("/verlauf/?" + query);
        EXPECT_EQ(page.status, 200) << query;
        return history_columns(page.body, {"Feld"});
    }

    HistoryBook book;
};

TEST_F(HistoryFilterTest, EachFilterAloneAndCombinedSelectsTheMatchingEntries) {
    auto id = [](const auto& record) { return std::to_string(record.id); };
    using Labels = std::vector<std::string>;
    const Labels mia_results = {"Punkte Muster Mia", "Punkte Muster Mia"};
    const Labels ben_results = {"Punkte Berg Ben", "Entschuldigt Berg Ben", "Kommentar Berg Ben"};
    struct Case {
        std::string query;
        Labels expected;
    };
    const std::vector<Case> cases = {
        {"klasse=" + id(book.class_2b), {"Note Lang Lea"}},
        {"klasse=" + id(book.class_2a),
         {"Schulnachricht", "Titel", "Punkte Muster Mia", "Punkte Berg Ben",
          "Entschuldigt Berg Ben", "Kommentar Berg Ben", "Punkte Muster Mia"}},
        {"fach=" + id(book.german), {"Note Lang Lea"}},
        {"schueler=" + id(book.mia), {"Schulnachricht", "Punkte Muster Mia", "Punkte Muster Mia"}},
        {"leistung=" + id(book.test),
         {"Titel", "Punkte Muster Mia", "Punkte Berg Ben", "Entschuldigt Berg Ben",
          "Kommentar Berg Ben", "Punkte Muster Mia"}},
        {"art=noten",
         {"Note Lang Lea", "Punkte Muster Mia", "Punkte Berg Ben", "Entschuldigt Berg Ben",
          "Kommentar Berg Ben", "Punkte Muster Mia"}},
        {"art=abschlussnoten", {"Schulnachricht"}},
        {"art=bearbeitungen", {"Titel"}},
        {"art=loeschungen", {"Gelöscht"}},
        {"suche=berg", ben_results},
        {"suche=Lea+Lang", {"Note Lang Lea"}},
        {"suche=26%2C00", {"Punkte Muster Mia"}},  // a number finds stored points
        {"suche=krank", ben_results},
        {"suche=Anna", {"Gelöscht"}},
        {"klasse=" + id(book.class_2a) + "&art=noten&suche=mia", mia_results},
        {"schueler=" + id(book.ben) + "&leistung=" + id(book.test) + "&art=noten", ben_results},
        {"von=2020-01-01&bis=2999-12-31&art=noten&fach=" + id(book.german), {"Note Lang Lea"}},
        {"bis=2020-01-01", {}},
        {"von=2999-01-01", {}},
        {"klasse=", labels("")},  // an empty value does not filter
    };
    for (const auto& c : cases)
        EXPECT_EQ(labels(c.query), c.expected) << c.query;
}

TEST_F(HistoryFilterTest, OddValuesSelectNothingAndNeverFail) {
    for (std::string query :
         {"klasse=abc", "klasse=999999", "schueler=-1", "fach=1e3", "leistung=99999999999999999999",
          "art=alles", "von=31.12.2026", "bis=2026-02-30", "vor=gestern&vor_eintrag=a1",
          "vor_eintrag=x5", "suche=%25_%25", "suche=%27%3B+DROP+TABLE+grades_grade%3B--"}) {
        EXPECT_EQ(labels(query), std::vector<std::string>{}) << query;
    }
    EXPECT_EQ(book.session.count("grades_grade"), 3);
}

TEST_F(HistoryFilterTest, RowsNameTheStudentLinkTheirRecordsAndShowTheGradeEffect) {
    auto page = book.session.get("/verlauf/?leistung=" + std::to_string(book.test.id));
    auto rows = history_columns(
        page.body, {"Schüler", "Objekt", "Zuordnung", "Feld", "Alt", "Neu", "Auswirkung"});
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[1],
              "Muster, Mia | Test 1 | 2025/26 · 2A · Mathematik | Punkte Muster Mia | 25,00 | "
              "26,00 | Note 4 → 3");
    EXPECT_EQ(rows[3],
              "Berg, Ben | Test 1 | 2025/26 · 2A · Mathematik | Entschuldigt Berg Ben | "
              "nein | ja | jetzt entschuldigt");
    EXPECT_EQ(rows[4],
              "Berg, Ben | Test 1 | 2025/26 · 2A · Mathematik | Kommentar Berg Ben |  | "
              "krank | Kommentar hinzugefügt");
    EXPECT_TRUE(contains(page.body, "href=\"/schueler/" + std::to_string(book.mia.id) + "/\""));
    EXPECT_TRUE(contains(
        page.body, "href=\"/leistungen/" + std::to_string(book.test.id) + "/noten/\">Test 1</a>"));
    EXPECT_TRUE(contains(page.body, "href=\"/leistungen/" + std::to_string(book.test.id) +
                                        "/bearbeiten/\">Test 1</a>"));
    // The deleted student's entry names no link.
    auto deletions = book.session.get("/verlauf/?art=loeschungen");
    EXPECT_TRUE(contains(deletions.body, "<td>Alt, Anna</td>"));
}

TEST_F(HistoryFilterTest, GradePageAndStudentPageListTheirOwnChanges) {
    auto grade_page = book.session.get(path_of(book.test));
    ASSERT_EQ(grade_page.status, 200);
    EXPECT_EQ(history_columns(grade_page.body, {"Schüler", "Feld", "Alt", "Neu", "Auswirkung"}),
              (std::vector<std::string>{
                  "Muster, Mia | Punkte Muster Mia | 25,00 | 26,00 | Note 4 → 3",
                  "Berg, Ben | Punkte Berg Ben |  | 30,00 | ",  // excused: no grade either way
                  "Berg, Ben | Entschuldigt Berg Ben | nein | ja | jetzt entschuldigt",
                  "Berg, Ben | Kommentar Berg Ben |  | krank | Kommentar hinzugefügt",
                  "Muster, Mia | Punkte Muster Mia |  | 25,00 | Note - → 4"}));
    EXPECT_TRUE(contains(grade_page.body, "name=\"zurueck\" value=\"notenseite\""));
    EXPECT_TRUE(contains(grade_page.body, "href=\"/verlauf/?leistung=" +
                                              std::to_string(book.test.id) + "&amp;art=noten\""));

    auto student_page = book.session.get("/schueler/" + std::to_string(book.mia.id) + "/");
    ASSERT_EQ(student_page.status, 200);
    EXPECT_EQ(history_columns(student_page.body, {"Objekt", "Feld", "Alt", "Neu"}),
              (std::vector<std::string>{"Muster, Mia - 2A - Mathematik | Schulnachricht |  | 2",
                                        "Test 1 | Punkte Muster Mia | 25,00 | 26,00",
                                        "Test 1 | Punkte Muster Mia |  | 25,00"}));
    EXPECT_TRUE(contains(student_page.body,
                         "href=\"/verlauf/?schueler=" + std::to_string(book.mia.id) + "\""));
}

// 700 change log entries and 300 audit entries of two rows around one shared instant, the first
// page ending inside an entry: paging back by time loses no row, and the entry cut at the end of
// a page is shown whole on the next one (its first row twice in all), never split.
TEST(HistoryPaging, OlderEntriesFollowWithoutGapsOrRepeats) {
    HistoryBook book;
    book.save_column(book.test, {{book.mia, "10"}, {book.ben, "11"}});
    auto& db = book.session.db();
    std::int64_t grade_id = db::single_int64(
        db, "SELECT id FROM grades_grade WHERE student_id = " + std::to_string(book.mia.id));
    db.exec("BEGIN");
    for (int i = 0; i < 700; ++i) {
        std::string when = i < 401 ? "2026-01-10 08:00:00" : "2026-01-09 08:00:00";
        db.exec(
            "INSERT INTO grades_changelog (changed_at, object_type, object_id, object_label, "
            "context, field_label, old_value, new_value) VALUES ('" +
            when + "', 'school_year', 1, 'J', '', 'Name', '" + std::to_string(i) + "', '')");
    }
    for (int i = 0; i < 300; ++i) {
        // Two rows per entry (points and comment), at the same instant as the change log.
        db.exec(
            "INSERT INTO grades_gradeauditlog (grade_id, changed_at, old_value, new_value, "
            "old_points, new_points, old_participation_symbol, new_participation_symbol, "
            "old_is_excused, new_is_excused, old_comment, new_comment) VALUES (" +
            std::to_string(grade_id) + ", '2026-01-10 08:00:00', NULL, NULL, " + std::to_string(i) +
            ", " + std::to_string(i + 1) + ", '', '', FALSE, FALSE, '', 'x" + std::to_string(i) +
            "')");
    }
    db.exec("COMMIT");
    std::set<std::string> seen;
    std::size_t total = 0;
    int pages = 0;
    for (std::string next = "/verlauf/"; !next.empty() && pages < 10; ++pages) {
        auto page = book.session.get(next);
        ASSERT_EQ(page.status, 200);
        auto rows = history_columns(page.body, {"Zeit", "Feld", "Alt", "Neu"});
        EXPECT_LE(rows.size(), 500u);
        total += rows.size();
        seen.insert(rows.begin(), rows.end());
        auto link = page.body.find("\">Ältere Einträge</a>");
        next.clear();
        if (link != std::string::npos) {
            auto start = page.body.rfind("href=\"", link) + 6;
            next = page.body.substr(start, link - start);
            for (auto at = next.find("&amp;"); at != std::string::npos; at = next.find("&amp;"))
                next.replace(at, 5, "&");
        }
    }
    // 700 + 2 × 300 rows, plus the two points rows of the real save.
    EXPECT_EQ(pages, 3);
    EXPECT_EQ(seen.size(), 700u + 600u + 2u);
    EXPECT_EQ(total, seen.size() + 1);
}

}  // namespace
}  // namespace pennrix::test
