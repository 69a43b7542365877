// The student pages over a real server: creation, the student page with its standings, results
// and trend, observations and subject notes.
#include <gtest/gtest.h>

#include <stb_image_write.h>

#include "grade_book_session.h"
#include "records/grade_repository.h"
#include "records/observation_repository.h"
#include "records/student_repository.h"
#include "records/subject_note_repository.h"
#include "support/test_files.h"

namespace pennrix::test {
namespace {

// Plain substring search, so expected markup must match the page exactly, including spaces and
// quotes.
bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

std::string student_path(const records::Student& student) {
    return "/schueler/" + std::to_string(student.id) + "/";
}

// Output callback for the PNG writer; context is the string that collects the bytes.
void append_bytes(void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), size);
}

std::string tiny_png() {
    // Two rows of two RGB pixels, 6 bytes per row. The upload form checks the content, so the
    // tests need a genuine picture and not just a file name.
    unsigned char pixels[2 * 2 * 3] = {200, 10, 10, 10, 200, 10, 10, 10, 200, 90, 90, 90};
    std::string bytes;
    stbi_write_png_to_func(append_bytes, &bytes, 2, 2, 3, pixels, 2 * 3);
    return bytes;
}

TEST(StudentPage, ShowsAveragesResultsCommentsAndTheTrend) {
    GradeBookSession session;
    const auto school_class = session.add_class();
    const auto maths = session.add_subject(school_class, "Mathematik");
    const auto german = session.add_subject(school_class, "Deutsch");
    const auto eva = session.add_student(school_class, "Eva", "Kern");
    const auto exams = session.add_category(maths, "Schularbeiten");
    session.add_grade(eva, session.add_assessment(exams, "Schularbeit 1", "2025-10-14"), "2.0",
                      "sauber <gerechnet>");
    session.add_grade(eva, session.add_assessment(exams, "Schularbeit 2", "2025-12-02"), "3.0");
    const auto talks = session.add_category(german, "Referate");
    // An empty value means that nothing was entered. This grade and the excused one below differ
    // only in the flag, yet the page treats them differently.
    session.add_grade(eva, session.add_assessment(talks, "Leeres Referat", "2025-11-01"), "");
    auto excused =
        session.add_grade(eva, session.add_assessment(talks, "Referat", "2025-11-05"), "");
    // The flag is set on the returned record and saved again, since add_grade is not given it.
    excused.is_excused = true;
    records::GradeRepository(session.db()).save(excused);

    const auto page = session.get(student_path(eva));
    ASSERT_EQ(page.status, 200);
    EXPECT_TRUE(contains(page.body, "<h1>Kern, Eva</h1>"));
    // The two exams give (2.0 + 3.0) / 2 = 2.5, shown with a decimal comma and two places.
    EXPECT_TRUE(contains(page.body, "Schularbeiten: 2,50"));
    // Neither grade of this category has a value that counts, so a dash stands in place of an
    // average, not a zero.
    EXPECT_TRUE(contains(page.body, "Referate: –"));
    EXPECT_TRUE(contains(page.body, "sauber &lt;gerechnet&gt;"));
    EXPECT_TRUE(contains(page.body, "<td>Schularbeit 2</td>"));
    EXPECT_TRUE(contains(page.body, "<td>Referat</td>"));  // excused: listed, not plotted
    EXPECT_FALSE(contains(page.body, "Leeres Referat"));   // nothing at all: not listed
    EXPECT_TRUE(contains(page.body, "<h2 id=\"trend-heading\">Leistungsverlauf</h2>"));
    EXPECT_TRUE(contains(page.body, "class=\"trend-chart\""));
    // With two points the line spans the full width, from x 48 to x 712. Grade 2 lies at y 67 and
    // grade 3 at y 110, so one grade is 43 units and worse grades lie lower.
    EXPECT_TRUE(contains(page.body, "points=\"48.0,67.0 712.0,110.0\""));
    // The tooltip shows the grade as it was entered, with a point, unlike the averages with their
    // comma.
    EXPECT_TRUE(contains(page.body, "<title>14.10.2025 · Mathematik · Schularbeit 1: 2.0</title>"));
    EXPECT_TRUE(contains(page.body, "<dd>2,50</dd>"));  // the standings of the subject

    // One value: a single point in the middle, no line.
    const auto tom = session.add_student(school_class, "Tom", "Berg");
    session.add_grade(tom, session.add_assessment(exams, "Test", "2025-10-20"), "5");
    const auto single = session.get(student_path(tom));
    // The middle is (48 + 712) / 2 = 380, and grade 5 is three steps of 43 below grade 2: 67 + 3 *
    // 43 = 196.
    EXPECT_TRUE(contains(single.body, "cx=\"380.0\" cy=\"196.0\""));
    EXPECT_FALSE(contains(single.body, "<polyline"));

    EXPECT_EQ(session.get("/schueler/999/").status, 404);
}

TEST(StudentPage, AddsObservationsAndShowsInvalidOnesAgain) {
    GradeBookSession session;
    const auto school_class = session.add_class();
    const auto maths = session.add_subject(school_class, "Mathematik");
    // The subject exists but belongs to class 4B, so Eva's form must not accept it. It serves the
    // third invalid case below.
    const auto other_subject = session.add_subject(session.add_class("4B"), "Physik");
    const auto eva = session.add_student(school_class, "Eva", "Kern");

    const auto saved = session.post(student_path(eva), {{"action", "add_observation"},
                                                        {"date", "2026-06-12"},
                                                        {"class_group", ""},
                                                        {"text", "Hausübung vergessen"}});
    // A saved observation redirects to the same page, so reloading it does not send the form
    // again.
    EXPECT_EQ(saved.status, 302);
    EXPECT_EQ(saved.header("Location"), student_path(eva));
    const auto stored = records::ObservationRepository(session.db()).list_by_student(eva.id);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].date.iso(), "2026-06-12");
    // The empty choice in the form is stored as no subject at all.
    EXPECT_FALSE(stored[0].class_group_id);
    EXPECT_EQ(stored[0].text, "Hausübung vergessen");

    // The date is accepted in German notation too, whereas the first observation used the ISO
    // form.
    session.post(student_path(eva), {{"action", "add_observation"},
                                     {"date", "12.06.2026"},
                                     {"class_group", std::to_string(maths.id)},
                                     {"text", "Sehr gute Mitarbeit"}});
    const auto page = session.get(student_path(eva));
    EXPECT_TRUE(contains(page.body, "Beobachtung wurde gespeichert."));
    // Dates are shown in German notation whichever way they were entered.
    EXPECT_TRUE(contains(page.body,
                         "<span class=\"observation-date\">12.06.2026</span> "
                         "<span class=\"observation-subject\">Mathematik</span>"));
    // Each observation links to its edit page.
    EXPECT_TRUE(contains(
        page.body, "href=\"/beobachtungen/" + std::to_string(stored[0].id) + "/bearbeiten/\""));

    // A text of blanks counts as empty, 31.02.2026 has the right form but is no day of the
    // calendar, and the last case names a subject of another class.
    const struct {
        HeaderList fields;
        std::string message;
    } invalid[] = {
        {{{"date", "2026-06-12"}, {"text", " "}}, "Dieses Feld ist zwingend erforderlich."},
        {{{"date", "31.02.2026"}, {"text", "x"}}, "Bitte ein gültiges Datum eingeben."},
        {{{"date", "2026-06-12"}, {"class_group", std::to_string(other_subject.id)}, {"text", "x"}},
         "Bitte eine gültige Auswahl treffen."},
    };
    for (const auto& test : invalid) {
        HeaderList fields = test.fields;
        // The action is added here because the cases list only the fields that matter to them.
        // Without it the post would be taken for an unknown action and show no error.
        fields.emplace_back("action", "add_observation");
        const auto reply = session.post(student_path(eva), fields);
        // An invalid form is not redirected, since the page has to show the message together with
        // the input.
        EXPECT_EQ(reply.status, 200) << test.message;
        EXPECT_TRUE(contains(reply.body, test.message)) << test.message;
    }
    // The two observations saved at the start are still the only ones, so none of the three
    // invalid posts left a record.
    EXPECT_EQ(records::ObservationRepository(session.db()).list_by_student(eva.id).size(), 2u);
    // Any other action changes nothing and shows the page.
    EXPECT_EQ(session.post(student_path(eva), {{"action", "weg"}, {"text", "x"}}).status, 200);
}

TEST(StudentPage, SavesSubjectNotesWithoutWipingNotesThatWereNotSent) {
    GradeBookSession session;
    const auto school_class = session.add_class();
    const auto maths = session.add_subject(school_class, "Mathematik");
    const auto german = session.add_subject(school_class, "Deutsch");
    const auto eva = session.add_student(school_class, "Eva", "Kern");
    // Each subject has a field of its own, named by its id: subject 7 would be
    // "subject_note_7-notes".
    const std::string maths_field = "subject_note_" + std::to_string(maths.id) + "-notes";
    const std::string german_field = "subject_note_" + std::to_string(german.id) + "-notes";

    auto saved = session.post(student_path(eva), {{"action", "save_subject_notes"},
                                                  {maths_field, "Braucht Förderung"},
                                                  {german_field, "Liest gern"}});
    EXPECT_EQ(saved.status, 302);
    // Only the maths field is sent this time. A missing field means unchanged, not emptied, so the
    // German note has to survive.
    session.post(student_path(eva),
                 {{"action", "save_subject_notes"}, {maths_field, "Braucht <Förderung>"}});
    records::SubjectNoteRepository notes(session.db());
    // The note is stored just as typed, and the angle brackets are escaped only when the page is
    // written, as the textarea below shows.
    EXPECT_EQ(notes.find_for(eva.id, maths.id)->notes, "Braucht <Förderung>");
    EXPECT_EQ(notes.find_for(eva.id, german.id)->notes, "Liest gern");

    const auto page = session.get(student_path(eva));
    EXPECT_TRUE(contains(page.body, "Fachnotizen wurden gespeichert."));
    EXPECT_TRUE(contains(page.body, "name=\"" + maths_field + "\" id=\"id_" + maths_field +
                                        "\" rows=\"3\">Braucht &lt;Förderung&gt;</textarea>"));

    // A subject without a note gets an empty one on save.
    const auto physics = session.add_subject(school_class, "Physik");
    session.post(student_path(eva), {{"action", "save_subject_notes"}});
    // find_for may come back without a note, so the test stops here before the next line looks
    // inside it.
    ASSERT_TRUE(notes.find_for(eva.id, physics.id));
    EXPECT_EQ(notes.find_for(eva.id, physics.id)->notes, "");
}

TEST(StudentCreate, StoresTheStudentWithPhotoAndRefusesTheSameNameTwice) {
    GradeBookSession session;
    const auto school_class = session.add_class();
    const std::string path = "/klassen/" + std::to_string(school_class.id) + "/schueler/neu/";
    const auto form = session.get(path);
    ASSERT_EQ(form.status, 200);
    EXPECT_TRUE(contains(form.body, "<h1>Schüler anlegen</h1>"));
    // Without this encoding a browser would send only the name of the chosen file and not its
    // content.
    EXPECT_TRUE(contains(form.body, "enctype=\"multipart/form-data\""));
    EXPECT_TRUE(contains(form.body, "name=\"photo\""));

    // Every upload built here is for the same Eva Kern, and only the photo varies between calls.
    auto student_form = [](const std::string& photo_name, const std::string& photo) {
        MultipartBuilder body;
        body.field("first_name", "Eva")
            .field("last_name", "Kern")
            .field("email", "eva@schule.at")
            .field("is_active", "on");
        body.file("photo", photo_name, "image/png", photo);
        return body;
    };
    const std::string png = tiny_png();
    const auto created = session.post_multipart(path, student_form("Eva Kern.png", png));
    EXPECT_EQ(created.status, 302);
    EXPECT_EQ(created.header("Location"), "/klassen/" + std::to_string(school_class.id) + "/");
    const auto students = records::StudentRepository(session.db()).list_by_class(school_class.id);
    ASSERT_EQ(students.size(), 1u);
    EXPECT_EQ(students[0].email, "eva@schule.at");
    // The name starts with "new-" where the photo import puts the student's id, and the blank in
    // "Eva Kern.png" becomes an underscore.
    EXPECT_EQ(students[0].photo,
              "students/" + std::to_string(school_class.id) + "/new-Eva_Kern.png");
    EXPECT_EQ(pennrix::testing::read_file(session.settings().media_root / students[0].photo), png);

    // The same name in the same class is refused with the form shown again, so a double click does
    // not create a second student.
    const auto again = session.post_multipart(path, student_form("Eva Kern.png", png));
    EXPECT_EQ(again.status, 200);
    EXPECT_TRUE(contains(again.body,
                         "Schüler mit diesen Werten für Klasse, Vorname und Nachname existiert "
                         "bereits."));
    // The file is called .png and sent as image/png, but its content is no such picture, so
    // neither name nor declared type is enough.
    const auto not_a_picture = session.post_multipart(path, student_form("Eva.png", "<svg/>"));
    EXPECT_EQ(not_a_picture.status, 200);
    EXPECT_TRUE(contains(not_a_picture.body, "Bitte ein gültiges Bild hochladen"));
    // Still one student after both refusals.
    EXPECT_EQ(records::StudentRepository(session.db()).list_by_class(school_class.id).size(), 1u);
    EXPECT_EQ(session.get("/klassen/999/schueler/neu/").status, 404);
}

// Counterpart to the form check in the test above: in demo mode the form still opens, but offers
// no way to upload a picture.
TEST(StudentCreate, HasNoPhotoFieldInDemoMode) {
    GradeBookSession session(/*demo_mode=*/true);
    const auto school_class = session.add_class();
    const auto form = session.get("/klassen/" + std::to_string(school_class.id) + "/schueler/neu/");
    EXPECT_EQ(form.status, 200);
    EXPECT_FALSE(contains(form.body, "name=\"photo\""));
}

}  // namespace
}  // namespace pennrix::test
