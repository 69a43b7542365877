// The edit pages built on forms of the setup and student pages: school year, category (entry-type
// lock, duplicates), student and observation.
#include <gtest/gtest.h>

#include "page_session.h"
#include "records/history_repository.h"
#include "records/observation_repository.h"
#include "records/school_year_repository.h"

namespace pennrix::test {
namespace {

using records::EntryType;
using records::Term;
using Triples = std::vector<std::array<std::string, 3>>;

// The (label, old, new) triples of the change log, oldest first.
Triples logged(PageSession& session) {
    // list() returns the newest entry first, so walking it backwards gives the order in which the
    // changes were made. back() of the result is the latest change.
    auto entries = records::ChangeLogRepository(session.db()).list();
    Triples triples;
    for (auto it = entries.rbegin(); it != entries.rend(); ++it)
        triples.push_back({it->field_label, it->old_value, it->new_value});
    return triples;
}

// The exact log at the end covers three things at once: the refused name left no entry, the
// unchanged dates left none, and neither did the other year, which stops being the current one.
TEST(SchoolYearEditPage, RenamesAndActivatesWithoutTouchingOtherYearsHistory) {
    PageSession session;
    auto year = session.add_year("2026/27", "2026-09-01");
    session.add_year("2025/26", "2025-09-01", true);
    auto edit = "/schuljahre/" + std::to_string(year.id) + "/bearbeiten/";
    EXPECT_TRUE(contains(session.get(edit).body, "Schuljahr bearbeiten: 2026/27"));
    // The name belongs to the other year. A refused form comes back with status 200, while a
    // successful save redirects with 302.
    auto clash = session.post(
        edit, {{"name", "2025/26"}, {"starts_on", "2026-09-01"}, {"ends_on", "2026-09-01"}});
    EXPECT_EQ(clash.status, 200);
    // add_year() stores the start date as the end date too, so posting 2026-09-01 twice leaves
    // both dates as they were and only name and active state change.
    auto saved = session.post(edit, {{"name", "2026/2027"},
                                     {"starts_on", "2026-09-01"},
                                     {"ends_on", "2026-09-01"},
                                     {"is_active", "1"}});
    EXPECT_EQ(saved.status, 302);
    EXPECT_EQ(saved.header("Location"), "/?schuljahr=" + std::to_string(year.id));
    EXPECT_EQ(logged(session),
              (Triples{{"Name", "2026/27", "2026/2027"}, {"Aktiv", "nein", "ja"}}));
    // 2025/26 was created active, so this shows that activating one year through the form takes
    // over from the other.
    auto current = records::SchoolYearRepository(session.db()).current();
    EXPECT_EQ(current->id, year.id);
}

// Each case is posted to the same category, so the order of the table matters: the first three are
// refused and change nothing, the last one is saved.
TEST(CategoryEditPage, EntryTypeLockAndDuplicateNames) {
    PageSession session;
    auto year = session.add_year("2025/26", "2025-09-01", true);
    auto school_class = session.add_class(year, "2A");
    auto math = session.add_subject(school_class, "Mathematik");
    auto tests = session.add_category(math, "Test", EntryType::POINTS, "2");
    session.add_category(math, "Hausübung", EntryType::NOTE);
    // This one assessment is what locks the entry type. Without it the lock message would not be
    // expected in the cases below.
    session.add_assessment(tests, "Test 1", Term::FIRST, "20");
    auto edit = "/kategorien/" + std::to_string(tests.id) + "/bearbeiten/";
    const std::string lock =
        "Die Eingabeart lässt sich nur ändern, solange die Kategorie noch keine Leistungen hat.";
    const std::string duplicate = "Diese Kategorie gibt es im Fach schon.";

    struct Case {
        const char* what;
        HeaderList fields;
        bool locked;
        bool duplicated;
    };
    // " mitarbeit" is posted with the unchanged type points and still meets the lock: the name,
    // trimmed and compared without case, stands for another entry type by itself. "HAUSübung"
    // equals "Hausübung" because only the letters H, A, U and S differ in case. "HAUSÜBUNG" does
    // not, since Ü and ü count as different letters.
    const Case cases[] = {
        {"other entry type",
         {{"name", "Test"}, {"weight", "2"}, {"entry_type", "note"}},
         true,
         false},
        {"named Mitarbeit",
         {{"name", " mitarbeit"}, {"weight", "2"}, {"entry_type", "points"}},
         true,
         false},
        {"both",
         {{"name", "HAUSübung"}, {"weight", "2"}, {"entry_type", "participation"}},
         true,
         true},
        {"only A to Z ignore case",
         {{"name", "HAUSÜBUNG"}, {"weight", "2"}, {"entry_type", "points"}, {"is_active", "1"}},
         false,
         false},
    };
    for (const auto& test : cases) {
        auto reply = session.post(edit, test.fields);
        // Both messages are compared in both directions, so a case also fails when a message
        // appears that it does not expect.
        EXPECT_EQ(contains(reply.body, lock), test.locked) << test.what;
        EXPECT_EQ(contains(reply.body, duplicate), test.duplicated) << test.what;
    }
    // The last case was valid and renamed the category; start over from "Test".
    auto entries = logged(session);
    // One entry proves that the three refused posts logged nothing. It has to be an ASSERT,
    // because entries[0] is read next.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0], (std::array<std::string, 3>{"Name", "Test", "HAUSÜBUNG"}));

    // "2,00" is the stored weight 2 written with a decimal comma, so the name is the only change
    // and the log grows from one entry to two.
    auto renamed = session.post(
        edit,
        {{"name", "Tests"}, {"weight", "2,00"}, {"entry_type", "points"}, {"is_active", "1"}});
    EXPECT_EQ(renamed.status, 302);
    // Saving leads back to the categories section of the subject the category belongs to.
    EXPECT_EQ(renamed.header("Location"), "/klassen/" + std::to_string(school_class.id) +
                                              "/?fach=" + std::to_string(math.id) +
                                              "&bereich=kategorien");
    EXPECT_EQ(logged(session).back(), (std::array<std::string, 3>{"Name", "HAUSÜBUNG", "Tests"}));
    EXPECT_EQ(logged(session).size(), 2u);
}

// The edit page is read before and after a save, because the history table on it is built from the
// entry that the save writes.
TEST(StudentEditPage, LogsTheChangeShowsItAndRefusesAClassmatesName) {
    PageSession session;
    auto year = session.add_year("2025/26", "2025-09-01", true);
    auto school_class = session.add_class(year, "2A");
    auto mia = session.add_student(school_class, "Muster", "Mia");
    session.add_student(school_class, "Beispiel", "Ben");

    auto edit = "/schueler/" + std::to_string(mia.id) + "/bearbeiten/";
    auto page = session.get(edit);
    EXPECT_TRUE(contains(page.body, "Schüler bearbeiten"));
    EXPECT_TRUE(contains(page.body, "2025/26 · 2A"));
    // HTML forms need this encoding to send the contents of a file.
    EXPECT_TRUE(contains(page.body, "multipart/form-data"));
    // First name and active state are posted with their stored values, so only the last name may
    // appear in the log.
    auto saved = session.post(
        edit, {{"first_name", "Mia"}, {"last_name", "Musterfrau"}, {"is_active", "1"}});
    EXPECT_EQ(saved.status, 302);
    EXPECT_EQ(saved.header("Location"), "/schueler/" + std::to_string(mia.id) + "/");
    EXPECT_EQ(logged(session), (Triples{{"Nachname", "Muster", "Musterfrau"}}));
    auto history = session.get(edit);
    EXPECT_TRUE(contains(history.body, "Änderungsverlauf"));
    EXPECT_TRUE(contains(history.body, "<td>Nachname</td><td>Muster</td><td>Musterfrau</td>"));

    // First and last name together must match a classmate. Mia takes over both names of Ben here,
    // and the log stays at the one entry from before.
    auto clash =
        session.post(edit, {{"first_name", "Ben"}, {"last_name", "Beispiel"}, {"is_active", "1"}});
    EXPECT_EQ(clash.status, 200);
    EXPECT_TRUE(contains(clash.body, "schon einen Schüler mit diesem Vor- und Nachnamen"));
    EXPECT_EQ(logged(session).size(), 1u);
}

// The form is posted back with the stored date and text, so the newly chosen subject is the single
// difference.
TEST(ObservationEditPage, ShowsTheStoredValuesAndLogsTheSubject) {
    PageSession session;
    auto year = session.add_year("2025/26", "2025-09-01", true);
    auto school_class = session.add_class(year, "2A");
    auto math = session.add_subject(school_class, "Mathematik");
    auto mia = session.add_student(school_class, "Muster", "Mia");
    // class_group_id stays unset, which is why the old value of "Fach" is empty in the log entry
    // below.
    records::StudentObservation note;
    note.student_id = mia.id;
    note.date = *core::Date::parse_iso("2025-10-07");
    note.text = "Hausübung vergessen";
    // The observation has to be saved before the path is built, because the path uses the id it
    // has afterwards.
    records::ObservationRepository(session.db()).save(note);

    auto edit = "/beobachtungen/" + std::to_string(note.id) + "/bearbeiten/";
    auto page = session.get(edit);
    EXPECT_TRUE(contains(page.body, "Beobachtung bearbeiten: Mia Muster"));
    EXPECT_TRUE(contains(page.body, "value=\"2025-10-07\""));
    // Including the closing tag ties the text to the content of the input field instead of some
    // other place on the page.
    EXPECT_TRUE(contains(page.body, "Hausübung vergessen</textarea>"));
    auto saved = session.post(edit, {{"date", "2025-10-07"},
                                     {"class_group", std::to_string(math.id)},
                                     {"text", "Hausübung vergessen"}});
    EXPECT_EQ(saved.header("Location"), "/schueler/" + std::to_string(mia.id) + "/");
    // The subject is logged by class and name, "2A - Mathematik", not by its id.
    EXPECT_EQ(logged(session), (Triples{{"Fach", "", "2A - Mathematik"}}));
}

}  // namespace
}  // namespace pennrix::test
