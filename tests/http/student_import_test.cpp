// The class-list and photo imports of a class over a real server.
#include <gtest/gtest.h>

#include <stb_image_write.h>

#include "grade_book_session.h"
#include "records/student_repository.h"
#include "support/test_files.h"

namespace pennrix::test {
namespace {

using records::Student;

std::string import_path(const records::SchoolClass& school_class) {
    return "/klassen/" + std::to_string(school_class.id) + "/schueler/import/";
}

std::string photo_path(const records::SchoolClass& school_class) {
    return "/klassen/" + std::to_string(school_class.id) + "/schueler/fotos-import/";
}

std::string workspace(const records::SchoolClass& school_class) {
    return "/klassen/" + std::to_string(school_class.id) + "/";
}

// "Vorname Nachname <email> [id]" per student of the class, in the stored order.
std::vector<std::string> roster(GradeBookSession& session,
                                const records::SchoolClass& school_class) {
    std::vector<std::string> lines;
    for (const Student& s : records::StudentRepository(session.db()).list_by_class(school_class.id))
        lines.push_back(s.first_name + " " + s.last_name + " <" + s.email + "> [" + s.external_id +
                        "]");
    return lines;
}

HttpReply upload_csv(GradeBookSession& session, const records::SchoolClass& school_class,
                     const std::string& name, const std::string& content) {
    return session.post_multipart(import_path(school_class),
                                  MultipartBuilder().file("csv_file", name, "text/csv", content));
}

// The PNG writer hands over its output through this callback, with the context being the string to
// fill. Appending keeps the result right even if the data comes in several pieces.
void append_bytes(void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), size);
}

std::string tiny_png() {
    // Four pixels of three bytes each, two per row, so a row is 2 * 3 = 6 bytes long, which is the
    // stride passed below. The result is a real PNG, as the imports look at whether an upload is a
    // picture.
    unsigned char pixels[2 * 2 * 3] = {200, 10, 10, 10, 200, 10, 10, 10, 200, 90, 90, 90};
    std::string bytes;
    stbi_write_png_to_func(append_bytes, &bytes, 2, 2, 3, pixels, 2 * 3);
    return bytes;
}

TEST(StudentImport, CreatesThenSkipsTheStudentsOfASemicolonFileWithByteOrderMark) {
    GradeBookSession session;
    const auto school_class = session.add_class();
    // The file holds two usable rows, one of them without an address, then a row without a first
    // name and a blank line. The byte order mark stands directly before the first header name and
    // would spoil "Vorname" if it were read as part of it.
    const std::string file =
        "\xEF\xBB\xBFVorname;Nachname;E-Mail\r\nEva;Kern;eva@schule.at\r\nTom;Berg;\r\n"
        ";Ohne;x@y.at\r\n\r\n";

    const auto first = upload_csv(session, school_class, "Klasse 3A.CSV", file);
    EXPECT_EQ(first.status, 302);
    EXPECT_EQ(first.header("Location"), workspace(school_class));
    // Eva and Tom are new and the row without a first name is skipped. The blank line is not
    // counted, or the last number would be 2.
    EXPECT_EQ(session.messages(),
              std::vector<std::string>{"success: Import abgeschlossen: 2 neu, 0 aktualisiert, 1 "
                                       "übersprungen."});
    // The stored order goes by last name, so Berg comes before Kern although the file lists Eva
    // first.
    EXPECT_EQ(roster(session, school_class),
              (std::vector<std::string>{"Tom Berg <> []", "Eva Kern <eva@schule.at> []"}));

    // The same file a second time finds both students unchanged, so they join the nameless row: 2
    // + 1 = 3 skipped.
    upload_csv(session, school_class, "Klasse 3A.CSV", file);
    EXPECT_EQ(session.messages(),
              std::vector<std::string>{"success: Import abgeschlossen: 0 neu, 0 aktualisiert, 3 "
                                       "übersprungen."});
}

// The class list goes by the student form's rules: a row it would refuse is skipped with its
// reason, and nothing of it is stored.
TEST(StudentImport, SkipsRowsTheStudentFormWouldRefuseAndSaysWhy) {
    GradeBookSession session;
    const auto school_class = session.add_class();
    const std::string file = "Vorname;Nachname;Externe ID\n" + std::string("An\0na;Kern;\n", 12) +
                             std::string(100000, 'A') + ";Lang;\nEva;Berg;" + std::string(81, '7') +
                             "\nTom;Gut;\n";
    upload_csv(session, school_class, "liste.csv", file);
    EXPECT_EQ(
        session.messages(),
        (std::vector<std::string>{
            "success: Import abgeschlossen: 1 neu, 0 aktualisiert, 3 übersprungen.",
            "warning: Wegen ungültiger Werte übersprungen: Zeile 2 – Vorname: Nullzeichen sind "
            "nicht erlaubt. Zeile 3 – Vorname: Bitte höchstens 80 Zeichen eingeben (eingegeben: "
            "100000 Zeichen). Zeile 4 – Externe ID: Bitte höchstens 80 Zeichen eingeben "
            "(eingegeben: 81 Zeichen)."}));
    EXPECT_EQ(roster(session, school_class), (std::vector<std::string>{"Tom Gut <> []"}));
}

TEST(StudentImport, CompletesExistingStudentsAndReadsCommaFilesWithEnglishHeaders) {
    GradeBookSession session;
    const auto school_class = session.add_class();
    const auto other_class = session.add_class("3B");
    // A student of the same name in another class shows that the import looks for matches only
    // within its own class.
    session.add_student(other_class, "Eva", "Kern");
    upload_csv(session, school_class, "liste.csv",
               "Vorname;Nachname;E-Mail;Externe ID\nEva;Kern;alt@schule.at;A1\nTom;Berg;;\n");
    // Fetching the messages here takes the first import's text out of the way, so that the
    // comparison below sees just the second one.
    session.messages();

    // A new address is taken; an empty cell never clears one; the English column stands in
    // for an empty German one; a name in other letter case is another student.
    const std::string update =
        "First Name,Last Name,Email,External-ID,Vorname\n"
        "Eva,Kern,neu@schule.at,,\n"
        "Tom,Berg,,,\n"
        "x,Kern,,,Eva\n"
        "eva,kern,,,\n";
    EXPECT_EQ(upload_csv(session, school_class, "liste.csv", update).status, 302);
    // Row by row: Eva gets the new address (updated), Tom brings nothing new (skipped), the third
    // row is Eva again because the filled Vorname column wins over "x" (skipped), and "eva kern"
    // is created (new).
    EXPECT_EQ(session.messages(),
              std::vector<std::string>{"success: Import abgeschlossen: 1 neu, 1 aktualisiert, 2 "
                                       "übersprungen."});
    // The identifier A1 survives because the second file leaves that cell empty.
    EXPECT_EQ(roster(session, school_class),
              (std::vector<std::string>{"Tom Berg <> []", "Eva Kern <neu@schule.at> [A1]",
                                        "eva kern <> []"}));
    // The other class's Eva still has no address, so the update did not spill over.
    EXPECT_EQ(roster(session, other_class), std::vector<std::string>{"Eva Kern <> []"});

    // A header line without rows is a valid import of nothing, in contrast to a file of zero
    // bytes, which the next test expects to be refused.
    upload_csv(session, school_class, "nur-kopf.csv", "Vorname;Nachname\r\n");
    EXPECT_EQ(session.messages(),
              std::vector<std::string>{"success: Import abgeschlossen: 0 neu, 0 aktualisiert, 0 "
                                       "übersprungen."});
}

TEST(StudentImport, RefusesFilesItCannotReadAndImportsNothing) {
    GradeBookSession session;
    const auto school_class = session.add_class();
    // Each case fails for one reason: the file extension, a byte FC that is ü in Latin-1 but
    // invalid in UTF-8, no content, and a size of 5 MiB plus the 17 bytes of the header line. The
    // messages are fragments, searched for in the page.
    const struct {
        std::string name, content, message;
    } cases[] = {
        {"liste.txt", "Vorname;Nachname\nEva;Kern\n", "Bitte eine CSV-Datei hochladen."},
        {"liste.csv", "Vorname;Nachname\nJ\xFCrgen;M\xFCller\n", "nicht in UTF-8 gespeichert"},
        {"liste.csv", "", "Die hochgeladene Datei ist leer."},
        {"liste.csv", "Vorname;Nachname\n" + std::string(5 * 1024 * 1024, 'a'),
         "zu groß für eine Klassenliste"},
    };
    for (const auto& test : cases) {
        const auto reply = upload_csv(session, school_class, test.name, test.content);
        // A refused upload shows the form again with status 200, while a successful one redirects
        // with 302.
        EXPECT_EQ(reply.status, 200) << test.name;
        EXPECT_NE(reply.body.find(test.message), std::string::npos) << test.name;
    }
    // This body has no csv_file part at all, which is a different case from an uploaded file that
    // is empty.
    const auto without_file = session.post_multipart(import_path(school_class), MultipartBuilder());
    EXPECT_EQ(without_file.status, 200);
    EXPECT_NE(without_file.body.find("Dieses Feld ist zwingend erforderlich."), std::string::npos);
    // All cases use the same class, so one look at the end covers them together, including the
    // .txt file whose rows would have been importable.
    EXPECT_TRUE(roster(session, school_class).empty());
    EXPECT_EQ(session.get("/klassen/999/schueler/import/").status, 404);
    EXPECT_EQ(session.get("/klassen/999/schueler/fotos-import/").status, 404);
}

TEST(PhotoImport, AssignsPhotosByFileNameAndReportsTheRest) {
    GradeBookSession session;
    const auto school_class = session.add_class();
    session.add_student(school_class, "Eva", "Kern");
    // "Kern" is the beginning of "Kerner", so the file name "Eva Kerner.png" contains the names of
    // both students. The import then assigns it to neither and reports it as ambiguous.
    session.add_student(school_class, "Eva", "Kerner");
    auto tom = session.add_student(school_class, "Tom", "Berg");
    // The identifier is set and saved separately because add_student is given only the names. It
    // lets "foto_S4711.png" find Tom without his name in it.
    tom.external_id = "S4711";
    records::StudentRepository(session.db()).save(tom);

    MultipartBuilder body;
    const std::string png = tiny_png();
    body.file("photos", "Kern Eva.png", "image/png", png)
        .file("photos", "Eva Kerner.png", "image/png", png)
        .file("photos", "foto_S4711.png", "image/png", png);
    // Twelve unknown files are sent, but the message names only the first ten, so this also pins
    // where the list is cut.
    for (int i = 1; i <= 12; ++i)
        body.file("photos", "unbekannt" + std::to_string(i) + ".png", "image/png", png);
    const auto reply = session.post_multipart(photo_path(school_class), body);
    EXPECT_EQ(reply.status, 302);
    EXPECT_EQ(reply.header("Location"), workspace(school_class));
    // The three kinds of outcome come as separate messages: Kern and Berg are assigned, the
    // unknown files are listed, and the ambiguous one is named last.
    EXPECT_EQ(session.messages(),
              (std::vector<std::string>{
                  "success: 2 Fotos wurden zugeordnet.",
                  "warning: Nicht zugeordnet: unbekannt1.png, unbekannt2.png, unbekannt3.png, "
                  "unbekannt4.png, unbekannt5.png, unbekannt6.png, unbekannt7.png, "
                  "unbekannt8.png, unbekannt9.png, unbekannt10.png",
                  "warning: Mehrdeutig: Eva Kerner.png"}));

    // Last names are unique in this class and can serve as keys. Reading a missing key from the
    // map yields an empty string, the same as a student without a photo.
    std::map<std::string, std::string> photos;
    for (const auto& s : records::StudentRepository(session.db()).list_by_class(school_class.id))
        photos[s.last_name] = s.photo;
    const std::string folder = "students/" + std::to_string(school_class.id) + "/";
    EXPECT_EQ(photos["Kerner"], "");
    // A stored photo gets the student's id in front of the uploaded name, inside a folder for the
    // class.
    EXPECT_EQ(photos["Berg"], folder + std::to_string(tom.id) + "-foto_S4711.png");
    // With an empty path the next line would try to read the media folder itself, so the test
    // stops here instead.
    ASSERT_FALSE(photos["Kern"].empty());
    EXPECT_EQ(pennrix::testing::read_file(session.settings().media_root / photos["Kern"]), png);

    // The same file again lands beside the first, under a name of its own.
    session.post_multipart(photo_path(school_class),
                           MultipartBuilder().file("photos", "Kern Eva.png", "image/png", png));
    EXPECT_EQ(session.messages(), std::vector<std::string>{"success: 1 Fotos wurden zugeordnet."});
    // By last name the class runs Berg, Kern, Kerner, so index 1 is Eva Kern. The record is loaded
    // anew because the map still holds the path from the first upload.
    const auto kern =
        records::StudentRepository(session.db())
            .get(records::StudentRepository(session.db()).list_by_class(school_class.id).at(1).id);
    // The record now points to the new file, and the earlier one stays on disk.
    EXPECT_NE(kern.photo, photos["Kern"]);
    EXPECT_TRUE(std::filesystem::exists(session.settings().media_root / photos["Kern"]));
}

TEST(PhotoImport, StoresNothingWhenOneUploadIsEmptyOrNoPicture) {
    GradeBookSession session;
    const auto school_class = session.add_class();
    session.add_student(school_class, "Eva", "Kern");
    const std::string png = tiny_png();
    const struct {
        std::string name, content, message;
    } cases[] = {
        {"Kern Eva.jpg", "", "„Kern Eva.jpg“: Die hochgeladene Datei ist leer."},
        {"Kern Eva.html", "<script>alert(1)</script>", "„Kern Eva.html“: Bitte ein gültiges Bild"},
    };
    for (const auto& test : cases) {
        MultipartBuilder body;
        // A good picture for Eva goes first in each upload, so storing files one by one as they
        // are checked would leave it behind. The whole batch has to be checked before anything is
        // written.
        body.file("photos", "Kern Eva.png", "image/png", png)
            .file("photos", test.name, "text/plain", test.content);
        const auto reply = session.post_multipart(photo_path(school_class), body);
        EXPECT_EQ(reply.status, 200) << test.name;
        EXPECT_NE(reply.body.find(test.message), std::string::npos) << test.name;
    }
    EXPECT_EQ(records::StudentRepository(session.db()).list_by_class(school_class.id)[0].photo, "");
    // Not even the folder may appear, which shows that no file was written and then removed from
    // it.
    EXPECT_FALSE(std::filesystem::exists(session.settings().media_root / "students"));

    // Nothing chosen at all: back to the workspace without a word.
    const auto nothing = session.post_multipart(
        photo_path(school_class),
        MultipartBuilder().file("photos", "", "application/octet-stream", ""));
    // A browser sends such a part, with neither name nor content, when no file was chosen. It must
    // not be taken for the empty file refused above, which does have a name.
    EXPECT_EQ(nothing.status, 302);
    EXPECT_TRUE(session.messages().empty());
}

TEST(MediaRoute, ServesPhotosInlineAndAnythingElseOnlyAsASandboxedDownload) {
    GradeBookSession session;
    // The files are written straight into the media folder, past the upload checks, so the test
    // covers what the route does with content the imports would refuse.
    pennrix::testing::write_file(session.settings().media_root / "students/1/seite.html",
                                 "<script>alert(document.cookie)</script>");
    pennrix::testing::write_file(session.settings().media_root / "students/1/foto.png", tiny_png());
    const auto page = session.get("/media/students/1/seite.html");
    EXPECT_EQ(page.status, 200);
    // The type is the neutral octet-stream and not text/html, and nosniff keeps the browser from
    // guessing. With the attachment and the sandbox policy, the script in the file does not run as
    // a page of the program.
    EXPECT_EQ(page.header("Content-Type"), "application/octet-stream");
    EXPECT_EQ(page.header("Content-Disposition"), "attachment; filename*=UTF-8''seite.html");
    EXPECT_EQ(page.header("Content-Security-Policy"), "sandbox");
    EXPECT_EQ(page.header("X-Content-Type-Options"), "nosniff");
    const auto photo = session.get("/media/students/1/foto.png");
    EXPECT_EQ(photo.header("Content-Type"), "image/png");
    // Without this header the browser shows the picture in place, as the pages need for their
    // photos.
    EXPECT_FALSE(photo.header("Content-Disposition"));
}

}  // namespace
}  // namespace pennrix::test
