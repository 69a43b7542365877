// Taking result changes back from the history: one change, a whole column save, an undo of an
// undo, the confirmation when a later change exists, and all or nothing.
#include <gtest/gtest.h>
#include "db/connection.h"

#include "history_book.h"
#include "history_table.h"
#include "support/failing_trigger.h"

namespace pennrix::test {
namespace {

class HistoryUndoTest : public ::testing::Test {
  protected:
    std::int64_t audit_count() { return book.session.count("grades_gradeauditlog"); }

    HistoryBook book;
};

TEST_F(HistoryUndoTest, OneChangeIsTakenBackAndLoggedAndCanItselfBeUndone) {
    book.save_column(book.test, {{book.mia, "25"}, {book.ben, "30"}});
    book.save_column(book.test, {{book.mia, "26"}, {book.ben, "31"}});
    auto history = book.session.get("/verlauf/");
    std::int64_t mia_change = book.newest_audit_id(book.test, book.mia);
    ASSERT_TRUE(contains(history.body, "action=\"" + undo_path(mia_change) + "\""));

    auto undone =
        book.session.post(undo_path(mia_change), {{"klasse", std::to_string(book.class_2a.id)}});
    ASSERT_EQ(undone.status, 302);
    EXPECT_EQ(*undone.header("Location"), "/verlauf/?klasse=" + std::to_string(book.class_2a.id));
    EXPECT_EQ(book.session.messages_after(undone),
              std::vector<std::string>{
                  "success: Änderung von „Test 1“ für Muster, Mia rückgängig gemacht."});
    EXPECT_EQ(book.stored(book.test, book.mia), "25");
    EXPECT_EQ(book.stored(book.test, book.ben), "31");  // the same save, another student
    EXPECT_EQ(book.integrity(), "ok");
    auto rows = history_columns(book.session.get("/verlauf/").body, {"Feld", "Alt", "Neu"});
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.front(), "Punkte Muster Mia | 26,00 | 25,00");

    // The undo is a change like any other: taking it back restores 26.
    std::int64_t undo_entry = book.newest_audit_id(book.test, book.mia);
    ASSERT_NE(undo_entry, mia_change);
    ASSERT_EQ(book.session.post(undo_path(undo_entry), {}).status, 302);
    EXPECT_EQ(book.stored(book.test, book.mia), "26");
    EXPECT_EQ(book.integrity(), "ok");
}

TEST_F(HistoryUndoTest, AWholeColumnSaveIsTakenBackAsOneAndNothingElse) {
    book.save_column(book.dictation, {{book.lea, "2"}});
    book.save_column(book.test, {{book.mia, "25"}, {book.ben, ""}});
    book.save_column(book.test, {{book.mia, "26"}, {book.ben, "30", "krank", true}});
    book.save_column(book.dictation, {{book.lea, "3"}});
    std::int64_t ben_change = book.newest_audit_id(book.test, book.ben);
    auto page = book.session.get("/verlauf/?leistung=" + std::to_string(book.test.id));
    EXPECT_TRUE(contains(page.body, "speicherung-rueckgaengig/"));

    auto undone = book.session.post(undo_path(ben_change, true), {{"zurueck", "notenseite"}});
    ASSERT_EQ(undone.status, 302);
    EXPECT_EQ(*undone.header("Location"), path_of(book.test));
    EXPECT_EQ(book.session.messages_after(undone),
              std::vector<std::string>{"success: Speicherung von „Test 1“ rückgängig gemacht: 2 "
                                       "Noten wiederhergestellt."});
    EXPECT_EQ(book.stored(book.test, book.mia), "25");
    EXPECT_EQ(book.stored(book.test, book.ben), "");
    EXPECT_EQ(book.stored(book.dictation, book.lea), "3");  // another assessment: untouched
    {
        auto ben = book.session.db().prepare(
            "SELECT comment, is_excused FROM grades_grade WHERE student_id = ?");
        ben->bind(1, book.ben.id);
        ASSERT_TRUE(ben->step());
        EXPECT_EQ(std::string(ben->text(0)), "");
        EXPECT_EQ(static_cast<int>(ben->int64(1)), 0);
    }
    EXPECT_EQ(book.integrity(), "ok");

    // The undo wrote its own entries at one time, so it is a save that can be taken back whole.
    std::int64_t undo_entry = book.newest_audit_id(book.test, book.mia);
    ASSERT_EQ(book.session.post(undo_path(undo_entry, true), {}).status, 302);
    EXPECT_EQ(book.stored(book.test, book.mia), "26");
    EXPECT_EQ(book.stored(book.test, book.ben), "30");
}

TEST_F(HistoryUndoTest, ALaterChangeIsShownAndOverwrittenOnlyAfterConfirming) {
    book.save_column(book.test, {{book.mia, "25"}});
    book.save_column(book.test, {{book.mia, "26"}});
    std::int64_t middle = book.newest_audit_id(book.test, book.mia);
    book.save_column(book.test, {{book.mia, "27"}});
    std::int64_t before = audit_count();

    for (bool whole_save : {false, true}) {
        auto asked = book.session.post(undo_path(middle, whole_save), {{"suche", "Mia"}});
        ASSERT_EQ(asked.status, 200);
        EXPECT_TRUE(contains(asked.body, "noch einmal geändert"));
        EXPECT_TRUE(contains(asked.body,
                             "<td>Muster, Mia</td><td>Punkte 27,00</td><td>Punkte "
                             "25,00</td>"))
            << asked.body;
        EXPECT_TRUE(contains(asked.body, "name=\"bestaetigt\" value=\"ja\""));
        EXPECT_TRUE(contains(asked.body, "name=\"suche\" value=\"Mia\""));
        EXPECT_EQ(book.stored(book.test, book.mia), "27");
        EXPECT_EQ(audit_count(), before);
    }

    auto confirmed = book.session.post(undo_path(middle), {{"suche", "Mia"}, {"bestaetigt", "ja"}});
    ASSERT_EQ(confirmed.status, 302);
    EXPECT_EQ(*confirmed.header("Location"), "/verlauf/?suche=Mia");
    EXPECT_EQ(book.session.messages_after(confirmed).size(), 1u);
    EXPECT_EQ(book.stored(book.test, book.mia), "25");
    EXPECT_EQ(audit_count(), before + 1);

    // Now the result holds the values to restore: nothing would be lost, so nothing is asked.
    auto again = book.session.post(undo_path(middle), {});
    ASSERT_EQ(again.status, 302);
    EXPECT_EQ(
        book.session.messages_after(again),
        std::vector<std::string>{"info: Nichts geändert: die Noten haben diese Werte schon."});
    EXPECT_EQ(audit_count(), before + 1);
}

TEST_F(HistoryUndoTest, AFailingAuditInsertStoresNothing) {
    book.save_column(book.test, {{book.mia, "25"}, {book.ben, "30"}});
    book.save_column(book.test, {{book.mia, "26"}, {book.ben, "31"}});
    std::int64_t change = book.newest_audit_id(book.test, book.mia);
    std::int64_t before = audit_count();
    testing::add_failing_trigger(book.session.db(), "refuse_audit", "BEFORE INSERT",
                                 "grades_gradeauditlog", "NEW.new_points = 30");
    // Mia's entry is written first, Ben's fails: Mia's restored value must go too.
    EXPECT_EQ(book.session.post(undo_path(change, true), {}).status, 500);
    testing::drop_failing_trigger(book.session.db(), "refuse_audit", "grades_gradeauditlog");
    EXPECT_EQ(book.stored(book.test, book.mia), "26");
    EXPECT_EQ(book.stored(book.test, book.ben), "31");
    EXPECT_EQ(audit_count(), before);
    EXPECT_EQ(book.integrity(), "ok");
}

TEST_F(HistoryUndoTest, UnknownEntriesAndOtherMethodsAreRefused) {
    EXPECT_EQ(book.session.post(undo_path(424242), {}).status, 404);
    EXPECT_EQ(book.session.post(undo_path(424242, true), {}).status, 404);
    book.save_column(book.test, {{book.mia, "25"}});
    EXPECT_EQ(book.session.get(undo_path(book.newest_audit_id(book.test, book.mia))).status, 405);
}

}  // namespace
}  // namespace pennrix::test
