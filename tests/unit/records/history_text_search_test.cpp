#include <gtest/gtest.h>

#include "records/history_repository.h"
#include "records/history_search.h"
#include "records_test_support.h"

namespace pennrix::records {
namespace {

using testing::dec;

// A small history of odd texts: wildcards, quotes, backslashes, umlauts in both cases, a symbol
// and numbers, so that the trigram index's candidates and the plain comparison must agree.
class HistoryTextSearch : public testing::RecordsTest {
  protected:
    void SetUp() override {
        SchoolYear year = add_year("2025/26", "2025-09-01");
        SchoolClass school_class = add_class(year.id, "1A");
        ClassGroup subject = add_subject(school_class.id, "Mathematik");
        Assessment test = add_assessment(add_category(subject.id, "SA"), "Schularbeit 1");
        Assessment quiz = add_assessment(add_category(subject.id, "MA"), "Größenlehre");
        Student umit = add_student(school_class.id, "Öztürk", "Ümit");
        Student mia = add_student(school_class.id, "Muster", "Mia");
        m_umit_grade = add_grade(umit.id, test.id).id;
        m_mia_grade = add_grade(mia.id, quiz.id).id;

        audit(m_umit_grade, "", "100% richtig", "", "+~", "12.5");
        audit(m_umit_grade, "100% richtig", "a_b \"zitiert\"", "+~", "", "13");
        audit(m_mia_grade, "", "ÄRGER mit O'Brien", "", "", "7.25");
        audit(m_mia_grade, "ÄRGER mit O'Brien", "C:\\Pfad", "", "~", "");

        log_change("Muster, Mia", "2025/26 · 1A", "Notizen", "", "50% fertig");
        log_change("Öztürk, Ümit", "2025/26 · 1A", "E-Mail", "ümit_o@example.at", "");
        log_change("Größenlehre", "2025/26 · 1A · Mathematik", "Titel", "Groesse", "Größenlehre");
        log_change("Schularbeit 1", "2025/26 · 1A · Mathematik", "Notiz", "'einfach'",
                   "\"schwer\" \\ neu");
    }

    void audit(std::int64_t grade_id, const std::string& old_comment,
               const std::string& new_comment, const std::string& old_symbol,
               const std::string& new_symbol, const std::string& points) {
        GradeAuditLog entry;
        entry.grade_id = grade_id;
        entry.old_comment = old_comment;
        entry.new_comment = new_comment;
        entry.old_participation_symbol = old_symbol;
        entry.new_participation_symbol = new_symbol;
        if (!points.empty())
            entry.new_points = dec(points);
        GradeAuditLogRepository(db()).insert(entry);
    }

    void log_change(const std::string& label, const std::string& context, const std::string& field,
                    const std::string& old_value, const std::string& new_value) {
        ChangeLog entry;
        entry.object_type = "student";
        entry.object_id = 1;
        entry.object_label = label;
        entry.context = context;
        entry.field_label = field;
        entry.old_value = old_value;
        entry.new_value = new_value;
        ChangeLogRepository(db()).insert(entry);
    }

    std::vector<std::int64_t> audit_ids(const std::string& text, TextLookup lookup,
                                        std::size_t limit = 500) {
        return ids_found(search_grade_audit, text, lookup, limit);
    }

    std::vector<std::int64_t> change_ids(const std::string& text, TextLookup lookup,
                                         std::size_t limit = 500) {
        return ids_found(search_change_log, text, lookup, limit);
    }

    template <class Search>
    std::vector<std::int64_t> ids_found(Search search_log, const std::string& text,
                                        TextLookup lookup, std::size_t limit) {
        HistorySearch search;
        search.text = text;
        std::vector<std::int64_t> ids;
        for (const auto& entry : search_log(db(), search, limit, lookup))
            ids.push_back(entry.log.id);
        return ids;
    }

    // What the file's own index holds for a text, without the logs' rows.
    std::int64_t indexed(std::string_view table, const std::string& phrase) {
        auto query = db().prepare("SELECT count(*) FROM " + std::string(table) + " WHERE " +
                                  std::string(table) + " MATCH ?");
        query->bind(1, "\"" + phrase + "\"");
        query->step();
        return query->int64(0);
    }

    std::int64_t m_umit_grade = 0;
    std::int64_t m_mia_grade = 0;
};

TEST_F(HistoryTextSearch, IndexedSearchFindsExactlyThePlainSearchsRows) {
    struct Case {
        std::string text;
        std::size_t audit_entries;
        std::size_t change_entries;
    };
    // Case is ignored for A-Z only, as the plain comparison does: "ärger" does not find "ÄRGER"
    // although the index folds both alike. Wildcards and quotes stand for themselves.
    const std::vector<Case> cases = {
        {"%", 2, 1},
        {"_", 1, 1},
        {"'", 2, 1},
        {"\"", 1, 1},
        {"\\", 1, 1},
        {"\"zitiert\"", 1, 0},
        {"100%", 2, 0},
        {"0% ", 2, 1},
        {"a_b", 1, 0},
        {"a%b", 0, 0},
        {"o'b", 2, 0},
        {"C:\\P", 1, 0},
        {"RICHTIG", 2, 0},
        {"ärger", 0, 0},
        {"Ärger", 2, 0},
        {"ümit", 0, 1},
        {"ÜMIT", 2, 1},
        {"Ümit Öztürk", 2, 0},
        {"Öztürk, Ümit", 0, 1},
        {"größe", 2, 1},
        {"GRÖßE", 0, 0},
        {"mathematik", 4, 2},
        {"Schularbeit", 2, 1},
        {"Mia Muster", 2, 0},
        {"ü", 2, 1},
        {"Ü", 2, 1},
        {"+~", 2, 0},
        {"~", 1, 0},
        {"12,5", 1, 0},
        {"12.50", 1, 0},
        {"7,25", 1, 0},
        {"13", 1, 0},
        {"xyz", 0, 0},
        {"' OR 1=1 --", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto plain_audit = audit_ids(c.text, TextLookup::PLAIN);
        EXPECT_EQ(plain_audit.size(), c.audit_entries);
        EXPECT_EQ(audit_ids(c.text, TextLookup::INDEXED), plain_audit);
        auto plain_changes = change_ids(c.text, TextLookup::PLAIN);
        EXPECT_EQ(plain_changes.size(), c.change_entries);
        EXPECT_EQ(change_ids(c.text, TextLookup::INDEXED), plain_changes);
    }
    // A NUL character ends LIKE's pattern early ("%tig": texts ending in "tig"); the indexed
    // search must give those rows too.
    const std::string with_nul("tig\0xyz", 7);
    EXPECT_EQ(audit_ids(with_nul, TextLookup::PLAIN).size(), 2u);
    EXPECT_EQ(audit_ids(with_nul, TextLookup::INDEXED), audit_ids(with_nul, TextLookup::PLAIN));
    EXPECT_EQ(change_ids(with_nul, TextLookup::INDEXED), change_ids(with_nul, TextLookup::PLAIN));
}

TEST_F(HistoryTextSearch, IndexFollowsInsertsUpdatesAndDeletes) {
    if (on_postgres())
        GTEST_SKIP() << "the server keeps its trigram indexes itself";
    EXPECT_EQ(indexed("history_gradeauditlog_text", "richtig"), 2);
    EXPECT_EQ(indexed("history_changelog_text", "fertig"), 1);

    db().exec("UPDATE grades_changelog SET new_value = 'erledigt' WHERE new_value = '50% fertig'");
    EXPECT_EQ(indexed("history_changelog_text", "fertig"), 0);
    EXPECT_EQ(change_ids("erledigt", TextLookup::INDEXED).size(), 1u);

    // A deleted result takes its audit entries, and their index rows, with it.
    GradeRepository(db()).remove(m_umit_grade);
    EXPECT_EQ(indexed("history_gradeauditlog_text", "richtig"), 0);
    EXPECT_EQ(indexed("history_gradeauditlog_text", "rger"), 2);
    ChangeLogRepository(db()).remove_all();
    EXPECT_EQ(indexed("history_changelog_text", "Größe"), 0);

    auto check = db().prepare("PRAGMA integrity_check");
    check->step();
    EXPECT_EQ(check->text(0), "ok");
}

TEST_F(HistoryTextSearch, ManyCandidatesGiveTheSameNewestRowsAsThePlainSearch) {
    // More matching entries than the index's candidates are worth reading one by one.
    std::vector<ChangeLog> entries(4100);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        entries[i].object_type = "assessment";
        entries[i].object_id = static_cast<std::int64_t>(i);
        entries[i].object_label = "Leistung " + std::to_string(i);
        entries[i].field_label = "Titel";
    }
    ChangeLogRepository(db()).insert_all(entries);
    auto plain = change_ids("Leistung", TextLookup::PLAIN, 300);
    ASSERT_EQ(plain.size(), 300u);
    EXPECT_EQ(change_ids("Leistung", TextLookup::INDEXED, 300), plain);
    EXPECT_EQ(change_ids("Leistung 40", TextLookup::INDEXED, 300),
              change_ids("Leistung 40", TextLookup::PLAIN, 300));
}

}  // namespace
}  // namespace pennrix::records
