/*
 * Checks how stored history entries are read back and turned into display rows. The fixture builds
 * one year, class, subject, student, assessment and grade. The tests then edit records, save them
 * and write log entries through the same calls the program uses, and compare the rows that come
 * back. Two logs feed those rows: the change log with ready-made texts, and the grade audit log
 * whose entries hold values from before and after. Order matters throughout: a snapshot has to be
 * taken before the edit, and the entry is written after the save.
 */
#include <gtest/gtest.h>

#include "records/history_repository.h"
#include "services/history/change_logging.h"
#include "services/history/grade_audit.h"
#include "services/history/history_rows.h"
#include "services_test_support.h"

namespace pennrix::services {
namespace {

using testing::dec;

// Flattens each row into one string, so a single comparison covers the kind, texts and order of
// the whole list. An empty field shows as two adjacent bars: points that were unset before end in
// "||17,50".
std::vector<std::string> lines(const std::vector<HistoryRow>& rows) {
    std::vector<std::string> texts;
    for (const HistoryRow& row : rows) {
        texts.push_back(row.kind + "|" + row.object + "|" + row.context + "|" + row.label + "|" +
                        row.old_value + "|" + row.new_value);
    }
    return texts;
}

class HistoryReadersTest : public testing::ServicesTest {
  protected:
    HistoryReadersTest() {
        auto year = add_year("2026/27", "2026-09-01", true);
        klasse = add_class(year.id, "2A");
        fach = add_subject(klasse.id, "Mathematik");
        student = add_student(klasse.id, "Muster", "Mia");
        test = assessment(category(fach.id, "Tests"), "1.00");
        grade = result(student.id, test.id, "2.0");
    }

    // Saves the grade with `change` applied and writes its audit entry.
    void change_grade(const std::function<void(records::Grade&)>& change) {
        // The snapshot must come before the callback runs, because `grade` is edited in place and
        // its old values would be gone. The member keeps the new state, so a second call starts
        // from the first call's result: 2.0 to 1.0, then 1.0 to 3.0.
        auto before = grade_audit_snapshot(grade);
        change(grade);
        records::GradeRepository(db()).save(grade);
        log_grade_change(db(), grade, before);
    }

    // Gives all entries written so far in both logs the same time, so that only the tie rules
    // decide their order. Entries written after this call keep their own time.
    void set_all_times(const std::string& stamp) {
        run_sql("UPDATE grades_changelog SET changed_at = '" + stamp + "'");
        run_sql("UPDATE grades_gradeauditlog SET changed_at = '" + stamp + "'");
    }

    records::SchoolClass klasse;
    records::ClassGroup fach;
    records::Student student;
    records::Assessment test;
    records::Grade grade;
};

// One audit entry can give several rows, one for each field that differs. The second edit touches
// three fields and comes first as the newer entry, followed by the single row for 2.0 to 1.0. Its
// untouched grade value gives no row.
TEST_F(HistoryReadersTest, AuditRowsShowOnlyChangedFieldsAsStored) {
    change_grade([](records::Grade& g) { g.value = dec("1.0"); });
    change_grade([](records::Grade& g) {
        g.points = dec("17.5");
        g.comment = "Sehr gut. Weiter so.";
        g.is_excused = true;
    });
    auto rows = grade_audit_rows(grade_audit_logs(db()));
    EXPECT_EQ(lines(rows),
              (std::vector<std::string>{
                  "Note|Leistung 1|2026/27 · 2A · Mathematik|Punkte Muster Mia||17,50",
                  "Note|Leistung 1|2026/27 · 2A · Mathematik|Entschuldigt Muster Mia|nein|ja",
                  "Note|Leistung 1|2026/27 · 2A · Mathematik|Kommentar Muster Mia||Sehr gut. "
                  "Weiter so.",
                  "Note|Leistung 1|2026/27 · 2A · Mathematik|Note Muster Mia|2,0|1,0",
              }));
}

TEST_F(HistoryReadersTest, EntryWithoutDifferenceGivesNoRow) {
    records::GradeAuditLog same;
    same.grade_id = grade.id;
    // 2 and 2.0 are the same number in different spellings. The entry is inserted directly, since
    // `log_grade_change` writes nothing for equal values, and the reader has to drop it by itself.
    same.old_value = dec("2");
    same.new_value = dec("2.0");
    records::GradeAuditLogRepository(db()).insert(same);
    EXPECT_TRUE(grade_audit_rows(grade_audit_logs(db())).empty());
}

TEST_F(HistoryReadersTest, AuditEntriesAreReadInOneJoinedQuery) {
    for (int i = 0; i < 6; ++i) {
        auto other = add_student(klasse.id, "Kind", std::to_string(i));
        // Replaces the fixture's grade, so `change_grade` writes an entry for this new student and
        // the six entries belong to six different grades.
        grade = result(other.id, test.id, "3.0");
        change_grade([](records::Grade& g) { g.value = dec("4.0"); });
    }
    // Created after all the writes, so it counts only the read. One statement for six entries
    // shows that students and grades are not looked up entry by entry.
    testing::StatementCounter counter(db());
    auto entries = grade_audit_logs(db());
    EXPECT_EQ(counter.statements(), 1);
    EXPECT_EQ(entries.size(), 6u);
    EXPECT_EQ(grade_audit_logs(db(), 4).size(), 4u);
}

TEST_F(HistoryReadersTest, ChangeLogRowsCarryKindLabels) {
    records::ChangeLog unknown;
    // A type without a label of its own is shown by its bare key. The row inserted first is
    // expected last, because the list runs from newest to oldest.
    unknown.object_type = "etwas";
    unknown.object_label = "X";
    unknown.field_label = "Feld";
    records::ChangeLogRepository(db()).insert(unknown);
    log_deletion(db(), student, OBJECT_STUDENT, "2026/27 · 2A");
    EXPECT_EQ(lines(changelog_rows(records::ChangeLogRepository(db()).list())),
              (std::vector<std::string>{"Schüler|Muster, Mia|2026/27 · 2A|Gelöscht||",
                                        "etwas|X||Feld||"}));
}

TEST_F(HistoryReadersTest, AssessmentHistoryMergesNewestFirstChangeRowsAheadOnTies) {
    auto before = change_snapshot(db(), test, ASSESSMENT_HISTORY_FIELDS);
    test.weight = dec("2.00");
    records::AssessmentRepository(db()).save(test);
    log_changes(db(), test, before, ASSESSMENT_HISTORY_FIELDS, OBJECT_ASSESSMENT);
    change_grade([](records::Grade& g) { g.value = dec("1.0"); });
    // Puts the weight change and the first grade change at the same moment. On such a tie the
    // change log row stands ahead of the audit row, although it was not written last.
    set_all_times("2026-10-01 10:00:00");
    change_grade([](records::Grade& g) { g.value = dec("3.0"); });

    auto rows = assessment_history(db(), test);
    EXPECT_EQ(lines(rows), (std::vector<std::string>{
                               "Note|Leistung 1|2026/27 · 2A · Mathematik|Note Muster Mia|1,0|3,0",
                               "Leistung|Leistung 1||Gewichtung|1|2",
                               "Note|Leistung 1|2026/27 · 2A · Mathematik|Note Muster Mia|2,0|1,0",
                           }));
}

TEST_F(HistoryReadersTest, ChangeHistoryKeepsTheNewestOfEachLogUpToTheLimit) {
    change_grade([](records::Grade& g) { g.value = dec("1.0"); });
    // Moves the only audit entry to January, before the 501 February rows are inserted. It is then
    // the oldest of 502 entries and the first to fall out when the limit cuts the merged list.
    set_all_times("2026-01-01 08:00:00");
    run_sql(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 501) "
        "INSERT INTO grades_changelog (changed_at, object_type, object_id, object_label, "
        "context, field_label, old_value, new_value) "
        "SELECT '2026-02-01 08:00:00', 'student', i, 'S', '', 'Notizen', '', i FROM n");
    auto rows = change_history_rows(db());
    ASSERT_EQ(rows.size(), HISTORY_LIMIT);
    EXPECT_TRUE(std::all_of(rows.begin(), rows.end(),
                            [](const HistoryRow& row) { return row.kind == "Schüler"; }));
    EXPECT_EQ(rows.front().new_value, "501");  // ties: the later entry first

    // A limit above the total of 502 returns everything, so the older audit row reappears at the
    // end.
    auto few = change_history_rows(db(), 600);
    EXPECT_EQ(few.size(), 502u);
    EXPECT_EQ(few.back().kind, "Note");
}

TEST_F(HistoryReadersTest, DeletedClassTakesItsResultRowsWithIt) {
    change_grade([](records::Grade& g) { g.value = dec("1.0"); });
    // The deletion entry survives the removal because it holds its own texts for label and
    // context. The earlier grade change no longer appears once the class is gone.
    log_deletion(db(), klasse, OBJECT_SCHOOL_CLASS, change_context(db(), klasse));
    records::SchoolClassRepository(db()).remove(klasse.id);
    EXPECT_EQ(lines(change_history_rows(db())),
              (std::vector<std::string>{"Klasse|2A|2026/27|Gelöscht||"}));
}

TEST_F(HistoryReadersTest, RecordHistoryIsNewestFirst) {
    for (const char* notes : {"eins", "zwei"}) {
        // Taken anew in each round, so the second entry runs from "eins" to "zwei". Both entries
        // later get the same time, and the later one must still come first.
        auto before = change_snapshot(db(), student, STUDENT_FIELDS);
        student.notes = notes;
        records::StudentRepository(db()).save(student);
        log_changes(db(), student, before, STUDENT_FIELDS, OBJECT_STUDENT);
    }
    set_all_times("2026-01-01 08:00:00");
    auto rows = record_history(db(), OBJECT_STUDENT, student.id);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].new_value, "zwei");
    EXPECT_EQ(rows[1].new_value, "eins");
}

}  // namespace
}  // namespace pennrix::services
