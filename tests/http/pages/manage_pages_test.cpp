// The edit and delete pages over a real server: consequences, snapshots, history entries,
// refusals and where each page leads.
#include <gtest/gtest.h>

#include <filesystem>

#include "page_session.h"
#include "records/class_group_repository.h"
#include "records/grade_category_repository.h"
#include "records/grade_repository.h"
#include "records/history_repository.h"
#include "records/observation_repository.h"
#include "records/school_class_repository.h"
#include "records/school_year_repository.h"
#include "records/student_repository.h"
#include "support/failing_trigger.h"
#include "support/test_files.h"

namespace pennrix::test {
namespace {

using records::EntryType;
using records::Term;

// The (label, old, new) triples of the change log, oldest first.
std::vector<std::array<std::string, 3>> logged(PageSession& session) {
    // The repository lists the newest entry first. The loop reverses that, so tests can write down
    // expected changes in the order they were made, while list().front() used directly is the
    // latest entry.
    auto entries = records::ChangeLogRepository(session.db()).list();
    std::vector<std::array<std::string, 3>> triples;
    for (auto it = entries.rbegin(); it != entries.rend(); ++it)
        triples.push_back({it->field_label, it->old_value, it->new_value});
    return triples;
}

using Triples = std::vector<std::array<std::string, 3>>;

// Snapshot files in the backups folder whose names start with the prefix.
std::vector<std::string> snapshots(PageSession& session, const std::string& prefix) {
    // A missing folder counts as no snapshots. The check must come before the loop, because
    // directory_iterator throws when the folder does not exist.
    std::vector<std::string> names;
    auto folder = session.server().settings().data_dir / "backups";
    if (!std::filesystem::exists(folder))
        return names;
    // The directory is read in no particular order, so the result is fit for counting but not for
    // comparing positions.
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        auto name = entry.path().filename().string();
        // rfind with start position 0 can only match at the beginning of the name. "vor-loeschen-"
        // finds snapshots for any kind of record, "vor-loeschen-student-" just those taken for a
        // student.
        if (name.rfind(prefix, 0) == 0)
            names.push_back(name);
    }
    return names;
}

// Two years are needed: one with a class that must be refused, and one without classes that can
// go.
TEST(SchoolYearDeletePage, IsBlockedWhileClassesRemainAndDeletesAnEmptyYear) {
    PageSession session;
    auto year = session.add_year("2025/26", "2025-09-01", true);
    auto empty = session.add_year("2024/25", "2024-09-01");
    session.add_class(year, "1A");
    const std::string blocked =
        "Das Schuljahr enthält noch 1 Klasse. Lösche zuerst die Klassen, dann das Schuljahr.";
    auto path = "/schuljahre/" + std::to_string(year.id) + "/loeschen/";
    EXPECT_TRUE(contains(session.get(path).body, blocked));
    // The post goes out although the page has already shown the refusal, so the rule is tested
    // where the deletion happens and not just in what the page offers.
    auto refused = session.post(path, {});
    EXPECT_EQ(refused.status, 200);
    EXPECT_TRUE(contains(refused.body, blocked));
    // The button text is missing from the refused page, so there is nothing to confirm.
    EXPECT_FALSE(contains(refused.body, "Endgültig löschen"));
    EXPECT_EQ(session.count("grades_schoolyear"), 2);
    // A refusal must come before the snapshot step, otherwise each refused attempt would leave a
    // file behind.
    EXPECT_TRUE(snapshots(session, "vor-loeschen-").empty());

    auto deleted = session.post("/schuljahre/" + std::to_string(empty.id) + "/loeschen/", {});
    EXPECT_EQ(deleted.status, 302);
    EXPECT_EQ(deleted.header("Location"), "/");
    // The old value is empty here because nothing else goes with an empty year. Other deletions
    // put their list of consequences there.
    EXPECT_EQ(logged(session), (Triples{{"Gelöscht", "", ""}}));
    // messages_after() returns the text as it stands in the HTML, so the ampersand is expected as
    // "&amp;".
    EXPECT_EQ(session.messages_after(deleted),
              std::vector<std::string>{"success: „2024/25“ wurde gelöscht. Der Stand davor ist "
                                       "unter App → Backup &amp; Updates gesichert."});
    EXPECT_EQ(snapshots(session, "vor-loeschen-school_year-").size(), 1u);
}

// Every visitor of the public demo may delete, and each deletion writes a full copy: there only
// the newest few copies of a label stay. The teacher's own program keeps every copy.
TEST(SchoolYearDeletePage, KeepsOnlyTheNewestSnapshotsInDemoMode) {
    for (const bool demo : {true, false}) {
        SCOPED_TRACE(demo ? "demo" : "local");
        PageSession session(demo);
        const auto backups = session.server().settings().data_dir / "backups";
        for (int day = 1; day <= 5; ++day) {
            pennrix::testing::write_file(backups / ("vor-loeschen-school_year-2026-01-0" +
                                                    std::to_string(day) + "_08-00-00.sqlite3"),
                                         "alt");
        }
        pennrix::testing::write_file(backups / "vor-loeschen-class-2026-01-01_08-00-00.sqlite3",
                                     "andere Art");
        pennrix::testing::write_file(backups / "vor-datenuebernahme-2026-01-01_08-00-00.sqlite3",
                                     "andere Sicherung");
        auto year = session.add_year("2024/25", "2024-09-01");
        auto deleted = session.post("/schuljahre/" + std::to_string(year.id) + "/loeschen/", {});
        EXPECT_EQ(deleted.status, 302);
        const auto kept = snapshots(session, "vor-loeschen-school_year-");
        if (!demo) {
            EXPECT_EQ(kept.size(), 6u);
            continue;
        }
        ASSERT_EQ(kept.size(), 3u);
        EXPECT_TRUE(std::filesystem::exists(
            backups / "vor-loeschen-school_year-2026-01-05_08-00-00.sqlite3"));
        EXPECT_TRUE(std::filesystem::exists(
            backups / "vor-loeschen-school_year-2026-01-04_08-00-00.sqlite3"));
        EXPECT_EQ(snapshots(session, "vor-loeschen-class-").size(), 1u);
        EXPECT_EQ(snapshots(session, "vor-datenuebernahme-").size(), 1u);
    }
}

// The class is given one record of each counted kind, and a second, empty class shows that the
// deletion stays within its own class.
TEST(SchoolClassDeletePage, ListsWhatGoesWithItAndSnapshotsBeforeDeleting) {
    PageSession session;
    auto year = session.add_year("2025/26", "2025-09-01", true);
    auto school_class = session.add_class(year, "2A");
    auto mia = session.add_student(school_class, "Muster", "Mia");
    auto math = session.add_subject(school_class, "Mathematik");
    auto tests = session.add_category(math, "Tests", EntryType::NOTE);
    auto test = session.add_assessment(tests, "Test 1", Term::FIRST);
    session.set_grade(test, mia, "2");
    auto empty_class = session.add_class(year, "2B");

    auto path = "/klassen/" + std::to_string(school_class.id) + "/loeschen/";
    auto page = session.get(path);
    // With exactly one record the singular is expected, "1 Fach" and "1 Note". The empty class
    // below must show "0 Noten", so zero takes the plural.
    for (const auto* text :
         {"<li>1 Schüler</li>", "<li>1 Fach</li>", "<li>1 Leistung</li>", "<li>1 Note</li>"}) {
        EXPECT_TRUE(contains(page.body, text)) << text;
    }
    auto empty_page = session.get("/klassen/" + std::to_string(empty_class.id) + "/loeschen/");
    EXPECT_TRUE(contains(empty_page.body, "<li>0 Schüler</li>"));
    EXPECT_TRUE(contains(empty_page.body, "<li>0 Noten</li>"));

    auto deleted = session.post(path, {});
    EXPECT_EQ(deleted.status, 302);
    EXPECT_EQ(deleted.header("Location"), "/?schuljahr=" + std::to_string(year.id));
    // The counts from the confirmation page are kept as the old value, joined by semicolons, so
    // the log still tells what was lost.
    EXPECT_EQ(logged(session),
              (Triples{{"Gelöscht", "1 Schüler; 1 Fach; 1 Leistung; 1 Note", ""}}));
    // The context names what the class belonged to, the school year. The class itself is not part
    // of it.
    auto entry = records::ChangeLogRepository(session.db()).list().front();
    EXPECT_EQ(entry.object_type, "school_class");
    EXPECT_EQ(entry.context, "2025/26");
    // The remaining class is "2B". Student and grade of "2A" must be gone with their class.
    EXPECT_EQ(session.count("grades_schoolclass"), 1);
    EXPECT_EQ(session.count("grades_grade"), 0);
    EXPECT_EQ(session.count("grades_student"), 0);
    EXPECT_EQ(snapshots(session, "vor-loeschen-school_class-").size(), 1u);
}

TEST(DeletePages, NothingIsDeletedOrLoggedWhenTheSnapshotCannotBeWritten) {
    PageSession session;
    auto year = session.add_year("2025/26", "2025-09-01", true);
    auto school_class = session.add_class(year, "2A");
    auto mia = session.add_student(school_class, "Muster", "Mia");
    // A file where the backups folder belongs: no snapshot can be written (also for root).
    pennrix::testing::write_file(session.server().settings().data_dir / "backups", "kein Ordner");

    // The failure is reported on the page itself with status 200. There is no redirect to follow,
    // so the message is read with messages_of() from this reply.
    auto reply = session.post("/schueler/" + std::to_string(mia.id) + "/loeschen/", {});
    EXPECT_EQ(reply.status, 200);
    auto messages = session.messages_of(reply);
    ASSERT_EQ(messages.size(), 1u);
    // Only the beginning is compared, which leaves room for further text after the sentence.
    EXPECT_EQ(messages[0].rfind("error: Nichts wurde gelöscht: Die Sicherung vor dem Löschen ist "
                                "fehlgeschlagen.",
                                0),
              0u)
        << messages[0];
    // The student is still there and the log is empty, so the snapshot has to succeed before
    // either table is touched.
    EXPECT_EQ(session.count("grades_student"), 1);
    EXPECT_EQ(session.count("grades_changelog"), 0);
}

TEST(DeletePages, AFailedDeletionTakesItsEntryBackButKeepsTheSnapshot) {
    PageSession session;
    auto year = session.add_year("2025/26", "2025-09-01", true);
    auto mia = session.add_student(session.add_class(year, "2A"), "Muster", "Mia");
    testing::add_failing_trigger(session.db(), "refuse", "BEFORE DELETE", "grades_student");
    auto reply = session.post("/schueler/" + std::to_string(mia.id) + "/loeschen/", {});
    EXPECT_EQ(reply.status, 500);
    EXPECT_EQ(session.count("grades_student"), 1);
    EXPECT_EQ(session.count("grades_changelog"), 0);
    EXPECT_EQ(snapshots(session, "vor-loeschen-student-").size(), 1u);
}

// A student's grades are deleted along with the student, and the page names these consequences
// beforehand.
TEST(StudentDeletePage, TakesTheResultsAlong) {
    PageSession session;
    auto year = session.add_year("2025/26", "2025-09-01", true);
    auto school_class = session.add_class(year, "2A");
    auto mia = session.add_student(school_class, "Muster", "Mia");
    auto math = session.add_subject(school_class, "Mathematik");
    auto tests = session.add_category(math, "Tests", EntryType::NOTE);
    session.set_grade(session.add_assessment(tests, "Test 1", Term::FIRST), mia, "2");

    auto remove = "/schueler/" + std::to_string(mia.id) + "/loeschen/";
    auto confirm = session.get(remove);
    EXPECT_TRUE(contains(confirm.body, "Mia Muster löschen"));
    EXPECT_TRUE(contains(confirm.body, "2025/26 · 2A"));
    // Kinds without records are listed with zero instead of being left out. The last text is the
    // hint that a student can be set inactive instead.
    for (const auto* text : {"<li>1 Note</li>", "<li>0 Abschlussnoten</li>",
                             "<li>0 Beobachtungen</li>", "„inaktiv“ gesetzt werden"}) {
        EXPECT_TRUE(contains(confirm.body, text)) << text;
    }
    auto deleted = session.post(remove, {});
    EXPECT_EQ(deleted.header("Location"), "/klassen/" + std::to_string(school_class.id) + "/");
    EXPECT_EQ(session.count("grades_grade"), 0);
    // The logged summary repeats the zero counts of the confirmation page, so both texts have to
    // be changed together.
    EXPECT_EQ(logged(session),
              (Triples{{"Gelöscht", "1 Note; 0 Abschlussnoten; 0 Beobachtungen", ""}}));
    EXPECT_EQ(snapshots(session, "vor-loeschen-student-").size(), 1u);
}

// Renaming comes first, because the deletion at the end removes the subject and adds another entry
// to the log.
TEST(SubjectPages, RenameChecksCaseAndDeletionKeepsObservations) {
    PageSession session;
    auto year = session.add_year("2025/26", "2025-09-01", true);
    auto school_class = session.add_class(year, "2A");
    auto math = session.add_subject(school_class, "Mathematik");
    session.add_subject(school_class, "Deutsch");
    auto mia = session.add_student(school_class, "Muster", "Mia");
    records::StudentObservation note;
    note.student_id = mia.id;
    // The observation is tied to the subject here, so the test can see that link go while the note
    // stays.
    note.class_group_id = math.id;
    note.text = "Rechnet schnell";
    records::ObservationRepository(session.db()).save(note);

    auto edit = "/faecher/" + std::to_string(math.id) + "/bearbeiten/";
    // "deutsch" collides with "Deutsch": subject names in one class are compared without regard to
    // case.
    auto clash = session.post(edit, {{"subject", "deutsch"}});
    EXPECT_EQ(clash.status, 200);
    EXPECT_TRUE(contains(clash.body, "Dieses Fach gibt es in der Klasse schon."));
    auto saved = session.post(edit, {{"subject", "Mathe"}});
    EXPECT_EQ(saved.status, 302);
    EXPECT_EQ(saved.header("Location"),
              "/klassen/" + std::to_string(school_class.id) + "/?fach=" + std::to_string(math.id));
    EXPECT_EQ(logged(session), (Triples{{"Fach", "Mathematik", "Mathe"}}));

    auto deleted = session.post("/faecher/" + std::to_string(math.id) + "/loeschen/", {});
    EXPECT_EQ(deleted.header("Location"), "/klassen/" + std::to_string(school_class.id) + "/");
    // The observation can still be loaded after its subject is gone, and just its reference to the
    // subject is empty.
    auto kept = records::ObservationRepository(session.db()).get(note.id);
    EXPECT_FALSE(kept.class_group_id);
}

// A subject carries its own copy of the class name and school year, see add_subject(). Moving or
// renaming the class must update these copies, or the subject would still point to the old year.
TEST(SchoolClassEditPage, MovingAndRenamingCarriesTheSubjects) {
    PageSession session;
    auto year = session.add_year("2026/27", "2026-09-01", true);
    auto older = session.add_year("2025/26", "2025-09-01");
    auto school_class = session.add_class(year, "2A");
    auto math = session.add_subject(school_class, "Mathematik");
    // This class makes "2B" taken in the older year. The name is free in 2026/27, so the clash
    // arises from the year the class moves to.
    session.add_class(older, "2B");

    auto edit = "/klassen/" + std::to_string(school_class.id) + "/bearbeiten/";
    auto clash = session.post(edit, {{"school_year", std::to_string(older.id)}, {"name", "2B"}});
    EXPECT_EQ(clash.status, 200);
    EXPECT_TRUE(contains(clash.body,
                         "Klasse mit diesen Werten für Schuljahr und Klasse existiert "
                         "bereits."));
    auto saved = session.post(edit, {{"school_year", std::to_string(older.id)}, {"name", "2C"}});
    EXPECT_EQ(saved.status, 302);
    EXPECT_EQ(saved.header("Location"), "/klassen/" + std::to_string(school_class.id) + "/");
    // One save writes one entry per changed field, here the year before the name.
    EXPECT_EQ(logged(session),
              (Triples{{"Schuljahr", "2026/27", "2025/26"}, {"Klasse", "2A", "2C"}}));
    // The context is the year the class was in before the move, although the class already belongs
    // to 2025/26 by now.
    EXPECT_EQ(records::ChangeLogRepository(session.db()).list().front().context, "2026/27");
    // The subject is loaded again from the database, since the object in the test still holds the
    // old values.
    auto moved = records::ClassGroupRepository(session.db()).get(math.id);
    EXPECT_EQ(moved.school_year_id, older.id);
    EXPECT_EQ(moved.name, "2C");
}

// One test walks through three pages of the same category, and the log grows along the way. The
// deletion has to come last because the other pages need the category.
TEST(CategoryPages, WeightScalePageAndDeletion) {
    PageSession session;
    auto year = session.add_year("2025/26", "2025-09-01", true);
    auto school_class = session.add_class(year, "2A");
    auto math = session.add_subject(school_class, "Mathematik");
    auto tests = session.add_category(math, "Test", EntryType::POINTS, "2");
    auto homework = session.add_category(math, "Hausübung", EntryType::NOTE);
    auto participation = session.add_category(math, "Mitarbeit", EntryType::PARTICIPATION);
    auto test = session.add_assessment(tests, "Test 1", Term::FIRST, "20");
    // The empty value leaves the grade unset, so this result consists of 15 points alone.
    session.set_grade(test, session.add_student(school_class, "Muster", "Mia"), "", "15");
    auto categories = "/klassen/" + std::to_string(school_class.id) +
                      "/?fach=" + std::to_string(math.id) + "&bereich=kategorien";

    auto weight = "/kategorien/" + std::to_string(tests.id) + "/gewichtung/";
    EXPECT_TRUE(contains(session.get(weight).body, "Gewichtung ändern: Test"));
    // A weight of 0 is refused, and the form is shown again.
    EXPECT_EQ(session.post(weight, {{"weight", "0"}}).status, 200);
    // "2,00" and the stored 2 are the same number, so the save succeeds but leaves no entry.
    // Comparing the texts instead would log a change that is none.
    auto unchanged = session.post(weight, {{"weight", "2,00"}});
    EXPECT_EQ(unchanged.status, 302);
    EXPECT_TRUE(logged(session).empty());
    auto weighted = session.post(weight, {{"weight", "3"}});
    EXPECT_EQ(weighted.header("Location"), categories);
    EXPECT_EQ(logged(session), (Triples{{"Gewichtung", "2", "3"}}));
    auto entry = records::ChangeLogRepository(session.db()).list().front();
    EXPECT_EQ(entry.object_type, "category");
    EXPECT_EQ(entry.context, "2025/26 · 2A · Mathematik");

    // The grade scale page exists for categories of type points. The other two types get 404,
    // although their ids are valid.
    for (const auto& [category, status] :
         {std::pair{tests, 200}, std::pair{homework, 404}, std::pair{participation, 404}}) {
        auto scale =
            session.get("/kategorien/" + std::to_string(category.id) + "/notenschluessel/");
        EXPECT_EQ(scale.status, status) << category.name;
    }
    auto strict = session.add_template("Streng", false);
    auto scale_page = "/kategorien/" + std::to_string(tests.id) + "/notenschluessel/";
    // The category had no template so far, which gives the empty old value in the entry checked
    // next.
    EXPECT_EQ(session.post(scale_page, {{"grade_scale_template", std::to_string(strict.id)}})
                  .header("Location"),
              categories);
    EXPECT_EQ(logged(session).back(),
              (std::array<std::string, 3>{"Standard-Notenschlüssel", "", "Streng"}));
    // An id that matches no template brings the form back instead of a redirect.
    EXPECT_EQ(session.post(scale_page, {{"grade_scale_template", "4711"}}).status, 200);

    auto remove = "/kategorien/" + std::to_string(tests.id) + "/loeschen/";
    auto confirm = session.get(remove);
    // The page counts what would be lost and suggests deactivating the category, which keeps its
    // grades.
    for (const auto* text : {"<li>1 Leistung</li>", "<li>1 Note</li>",
                             "Tipp: Eine Kategorie lässt sich auch deaktivieren – dann bleiben "
                             "ihre Noten erhalten."}) {
        EXPECT_TRUE(contains(confirm.body, text)) << text;
    }
    EXPECT_EQ(session.post(remove, {}).header("Location"), categories);
    EXPECT_EQ(session.count("grades_assessment"), 0);
    EXPECT_EQ(session.count("grades_grade"), 0);
}

// The assessment gets two grade rows, one with a value and one that is merely excused. The page
// counts the first, the deletion removes both.
TEST(AssessmentDeletePage, CountsOnlyEnteredResultsAndReturnsToTheAssessments) {
    PageSession session;
    auto year = session.add_year("2025/26", "2025-09-01", true);
    auto school_class = session.add_class(year, "2A");
    auto math = session.add_subject(school_class, "Mathematik");
    auto tests = session.add_category(math, "Tests", EntryType::NOTE);
    auto test = session.add_assessment(tests, "Test 1", Term::SECOND);
    session.set_grade(test, session.add_student(school_class, "Muster", "Mia"), "2");
    // The row is created without a value and then saved a second time with the excused flag, as
    // set_grade() has no parameter for it.
    auto excused = session.set_grade(test, session.add_student(school_class, "Ei", "Eva"), "");
    excused.is_excused = true;
    records::GradeRepository(session.db()).save(excused);

    auto path = "/leistungen/" + std::to_string(test.id) + "/loeschen/";
    auto page = session.get(path);
    EXPECT_TRUE(contains(page.body, "<li>1 eingetragene Note</li>"));
    EXPECT_TRUE(contains(page.body, "2025/26 · 2A · Mathematik"));
    auto deleted = session.post(path, {});
    // The address restores the view the assessment was in: halbjahr=2 comes from Term::SECOND, and
    // kategorie is the category it belonged to.
    EXPECT_EQ(deleted.header("Location"),
              "/klassen/" + std::to_string(school_class.id) + "/?fach=" + std::to_string(math.id) +
                  "&halbjahr=2&bereich=leistungen&kategorie=" + std::to_string(tests.id));
    EXPECT_EQ(session.count("grades_grade"), 0);
}

// Observations are deleted without a confirmation page, so the log entry is the one trace that
// remains.
TEST(ObservationDelete, OnlyAPostDeletesAndNoSnapshotIsTaken) {
    PageSession session;
    auto year = session.add_year("2025/26", "2025-09-01", true);
    auto school_class = session.add_class(year, "2A");
    auto mia = session.add_student(school_class, "Muster", "Mia");
    records::StudentObservation note;
    note.student_id = mia.id;
    // The text is longer than the log keeps. Of the 600 characters the entry below holds the first
    // 500.
    note.text = std::string(600, 'x');
    records::ObservationRepository(session.db()).save(note);
    auto path = "/beobachtungen/" + std::to_string(note.id) + "/loeschen/";
    auto student_page = "/schueler/" + std::to_string(mia.id) + "/";

    // Opening the address with GET must not delete, it just leads back to the student. Otherwise
    // following a link would be enough to lose the note.
    auto ignored = session.get(path);
    EXPECT_EQ(ignored.status, 302);
    EXPECT_EQ(ignored.header("Location"), student_page);
    EXPECT_EQ(session.count("grades_studentobservation"), 1);

    auto deleted = session.post(path, {});
    EXPECT_EQ(deleted.header("Location"), student_page);
    EXPECT_EQ(session.count("grades_studentobservation"), 0);
    EXPECT_EQ(logged(session), (Triples{{"Gelöscht", std::string(500, 'x'), ""}}));
    EXPECT_EQ(records::ChangeLogRepository(session.db()).list().front().context, "2025/26 · 2A");
    EXPECT_EQ(session.messages_after(deleted),
              std::vector<std::string>{"success: Beobachtung wurde gelöscht."});
    // The prefix without a record type would match a snapshot of any kind, so the empty list means
    // none was written.
    EXPECT_TRUE(snapshots(session, "vor-loeschen-").empty());
}

// Nothing has been added to the database yet, so id 99 is unknown for each kind of record.
TEST(ManagePages, UnknownIdsAreNotFoundAndRecordsWithoutClassStillWork) {
    PageSession session;
    for (const auto* path :
         {"/schuljahre/99/bearbeiten/", "/schuljahre/99/loeschen/", "/klassen/99/bearbeiten/",
          "/klassen/99/loeschen/", "/faecher/99/bearbeiten/", "/faecher/99/loeschen/",
          "/kategorien/99/bearbeiten/", "/kategorien/99/gewichtung/",
          "/kategorien/99/notenschluessel/", "/kategorien/99/loeschen/", "/leistungen/99/loeschen/",
          "/schueler/99/bearbeiten/", "/schueler/99/loeschen/", "/beobachtungen/99/bearbeiten/",
          "/beobachtungen/99/loeschen/"}) {
        // This includes the GET on the observation's delete address, which redirects for a known
        // id but must answer 404 for an unknown one.
        EXPECT_EQ(session.get(path).status, 404) << path;
    }

    // A student without class, as an import of older data brings.
    records::Student loose;
    // school_class_id is left unset, so neither page may rely on a class being there.
    loose.first_name = "Lia";
    loose.last_name = "Los";
    records::StudentRepository(session.db()).save(loose);
    auto page = session.get("/schueler/" + std::to_string(loose.id) + "/loeschen/");
    EXPECT_EQ(page.status, 200);
    auto deleted = session.post("/schueler/" + std::to_string(loose.id) + "/loeschen/", {});
    EXPECT_EQ(deleted.status, 302);
    // Without a class there is no class page to return to, so the way leads to the start page. For
    // the same reason the context in the log is empty.
    EXPECT_EQ(deleted.header("Location"), "/");
    EXPECT_EQ(records::ChangeLogRepository(session.db()).list().front().context, "");
}

}  // namespace
}  // namespace pennrix::test
