/*
 * Checks the two history tables: the general change log and the audit log of a grade. Entries are
 * inserted through the repositories and read back per object or per grade, newest first. Change
 * log entries name their object by type and id and are stored here without such an object
 * existing, while an audit entry needs a real grade and disappears with it.
 */
#include <gtest/gtest.h>

#include "records/history_repository.h"
#include "records_test_support.h"

namespace pennrix::records {
namespace {

class History : public testing::RecordsTest {
  protected:
    // Builds an entry with a fixed label; the field label is what tells entries apart in the
    // ordering test.
    ChangeLog change(const std::string& type, std::int64_t id, const std::string& field) {
        ChangeLog entry;
        entry.object_type = type;
        entry.object_id = id;
        entry.object_label = "Muster, Mia";
        entry.field_label = field;
        return entry;
    }
};

TEST_F(History, LabelAndContextAreCutTo200CharactersNeverInsideOne) {
    ChangeLogRepository log(db());
    // 199 ASCII letters and then two-byte and three-byte characters: the cut falls after "ä".
    ChangeLog entry = change("student", 1, "Vorname");
    // 201 characters in 203 bytes. The limit counts characters, so "ä" is the 200th and stays
    // while "ö" goes; a cut at 200 bytes would split "ä" in half.
    entry.object_label = std::string(199, 'a') + "äö";
    // 198 letters and two middle dots make exactly 200 characters, so only the "x" is dropped.
    entry.context = std::string(198, 'b') + "··x";
    entry.old_value = std::string(500, 'o');  // long text: never cut
    log.insert(entry);

    ChangeLog stored = log.list_for_object("student", 1).at(0);
    EXPECT_EQ(stored.object_label, std::string(199, 'a') + "ä");
    EXPECT_EQ(stored.context, std::string(198, 'b') + "··");
    EXPECT_EQ(stored.old_value.size(), 500u);

    std::string umlauts;
    for (int i = 0; i < 200; ++i)
        umlauts += "ü";
    ChangeLog exact = change("student", 2, "Vorname");
    // 201 two-byte characters: the stored label keeps 200 of them, which is 400 bytes.
    exact.object_label = umlauts + "ü";
    log.insert(exact);
    EXPECT_EQ(log.list_for_object("student", 2).at(0).object_label, umlauts);
}

TEST_F(History, NewestFirstAndOneInstantInReverseOrderOfWriting) {
    ChangeLogRepository log(db());
    ChangeLog earlier = change("student", 1, "Vorname");
    log.insert(earlier);
    std::vector<ChangeLog> batch = {change("student", 1, "Nachname"),
                                    change("student", 1, "E-Mail"),
                                    change("assessment", 1, "Titel")};
    log.insert_all(batch);
    // Entries written in one batch share one time, so their order in a list cannot come from the
    // time alone.
    EXPECT_EQ(batch[0].changed_at, batch[2].changed_at);

    std::vector<std::string> fields;
    for (const ChangeLog& entry : log.list_for_object("student", 1)) {
        fields.push_back(entry.field_label);
    }
    // "E-Mail" was written after "Nachname" in the same batch and therefore comes first. "Vorname"
    // was inserted before the batch and stays last even if the clock gave it the same instant.
    EXPECT_EQ(fields, (std::vector<std::string>{"E-Mail", "Nachname", "Vorname"}));
    EXPECT_EQ(log.list().size(), 4u);
    EXPECT_TRUE(log.list_for_object("student", 2).empty());

    log.remove_all();
    EXPECT_TRUE(log.list().empty());
}

TEST_F(History, AuditEntriesKeepStoredValuesAndGoWithTheirGrade) {
    SchoolYear year = add_year("2025/26", "2025-09-01");
    SchoolClass school_class = add_class(year.id, "1A");
    Assessment assessment =
        add_assessment(add_category(add_subject(school_class.id, "M").id, "SA"), "SA 1");
    Student mia = add_student(school_class.id, "Muster", "Mia");
    Grade grade = add_grade(mia.id, assessment.id);

    GradeAuditLogRepository audits(db());
    GradeAuditLog first;
    first.grade_id = grade.id;
    first.new_points = testing::dec("12.5");
    first.new_participation_symbol = "+~";
    audits.insert(first);
    GradeAuditLog second = first;
    // The copy carries the id that the first insert filled in; 0 makes the second insert create a
    // row of its own.
    second.id = 0;
    second.old_points = first.new_points;
    second.new_value = testing::dec("7.0");  // copied as stored, without range checks
    second.new_is_excused = true;
    audits.insert(second);

    auto entries = audits.list_by_grade(grade.id);
    ASSERT_EQ(entries.size(), 2u);
    // The newest entry comes first, so entries[0] is `second` and entries[1] is `first`.
    EXPECT_EQ(entries[0].id, second.id);
    EXPECT_EQ(entries[0].old_points->str(), "12.50");
    EXPECT_EQ(entries[0].new_value->str(), "7.0");
    EXPECT_TRUE(entries[0].new_is_excused);
    EXPECT_EQ(entries[1].new_participation_symbol, "+~");
    EXPECT_FALSE(entries[1].old_value);

    // Removing the student also removes the grade, and the audit entries go with the grade.
    StudentRepository(db()).remove(mia.id);
    EXPECT_TRUE(audits.list_by_grade(grade.id).empty());
}

}  // namespace
}  // namespace pennrix::records
