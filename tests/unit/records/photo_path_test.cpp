/*
 * Checks how the stored path of a student photo is formed from the class id, the student id and
 * the uploaded file name. The function gets the media folder as well, because a name already taken
 * there receives a random suffix. The tests go from cleaning the name, through collisions, to the
 * length limit, where the suffix has to fit into the same limit.
 */
#include "records/photo_path.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "records/detail/utf8.h"
#include "records_test_support.h"
#include "support/test_files.h"

namespace pennrix::records {
namespace {

using pennrix::testing::TempDir;
using pennrix::testing::write_file;
using ::testing::MatchesRegex;
using ::testing::StartsWith;

Student student_in(std::optional<std::int64_t> class_id, std::int64_t id) {
    Student student;
    student.school_class_id = class_id;
    student.id = id;
    return student;
}

class PhotoPath : public ::testing::Test {
  protected:
    TempDir media{"pennrix-media"};
    // Class 4 and id 12 give the prefix "students/4/12-" that the expected paths share.
    Student mia = student_in(4, 12);
};

TEST_F(PhotoPath, CleansTheUploadedName) {
    struct Case {
        std::string uploaded, expected;
    };
    // Folders are dropped for both kinds of slash, spaces at the ends are trimmed and each inner
    // space becomes one underscore. Letters of any script stay, combining marks are composed, and
    // other signs and invalid bytes vanish. If nothing is left of the stem, "foto" takes its
    // place.
    const Case cases[] = {
        {"Mia Muster.jpg", "students/4/12-Mia_Muster.jpg"},
        {"  Mia  Muster .jpg ", "students/4/12-Mia__Muster_.jpg"},
        {"Jürgen Größ-2.png", "students/4/12-Jürgen_Größ-2.png"},
        {"Ju\xCC\x88rgen.png", "students/4/12-Jürgen.png"},  // u + combining diaeresis
        {"Mia<script>&'\".jpg", "students/4/12-Miascript.jpg"},
        {"Μαρία Ωμέγα.jpeg", "students/4/12-Μαρία_Ωμέγα.jpeg"},
        {"../../x.jpg", "students/4/12-x.jpg"},
        {"..\\..\\evil.jpg", "students/4/12-evil.jpg"},
        {"C:\\Users\\mia\\foto 1.JPG", "students/4/12-foto_1.JPG"},
        {"a/b/..", "students/4/12-foto."},
        {"???.jpg", "students/4/12-foto.jpg"},
        {".jpg", "students/4/12-foto.jpg"},
        {"", "students/4/12-foto"},
        {"bad\xFF\xFEname.jpg", "students/4/12-badname.jpg"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(student_photo_path(mia, c.uploaded, media.path()), c.expected) << c.uploaded;
    }
    // Without a class the folder is "unassigned", and id 0, a student not saved yet, gives "new"
    // in place of the number.
    EXPECT_EQ(student_photo_path(student_in(std::nullopt, 0), "mia.jpg", media.path()),
              "students/unassigned/new-mia.jpg");
}

TEST_F(PhotoPath, ExistingFileGetsARandomSuffixBeforeTheExtension) {
    write_file(media.path() / "students/4/12-Mia_Muster.jpg", "x");
    std::string second = student_photo_path(mia, "Mia Muster.jpg", media.path());
    EXPECT_THAT(second, MatchesRegex("students/4/12-Mia_Muster_[A-Za-z0-9]{7}\\.jpg"));
    // Now both the plain name and the first suffixed one are taken, so the third call has to find
    // another free name.
    write_file(media.path() / second, "x");
    std::string third = student_photo_path(mia, "Mia Muster.jpg", media.path());
    EXPECT_NE(third, second);
    EXPECT_FALSE(std::filesystem::exists(media.path() / third));
}

TEST_F(PhotoPath, LongNamesLoseTheEndOfTheirStem) {
    std::string umlauts;
    for (int i = 0; i < 150; ++i)
        umlauts += "ü";
    // The second name has as many characters as the first but 150 more bytes, which shows that
    // characters are counted. In the third, the part after the dot alone exceeds the limit, so
    // shortening what stands before it would not be enough.
    const std::string names[] = {std::string(150, 'a') + ".jpg", umlauts + ".jpg",
                                 "a." + std::string(300, 'x')};
    for (const std::string& name : names) {
        std::string path = student_photo_path(mia, name, media.path());
        EXPECT_EQ(detail::utf8_length(path), PHOTO_PATH_LENGTH) << name;
        EXPECT_THAT(path, StartsWith("students/4/12-"));
        EXPECT_EQ(detail::utf8_prefix(path, 1000), path);  // still whole characters
    }
    std::string path = student_photo_path(mia, std::string(150, 'a') + ".jpg", media.path());
    // 14 characters of prefix, 82 letters and 4 of extension make 100.
    EXPECT_EQ(path, "students/4/12-" + std::string(82, 'a') + ".jpg");

    write_file(media.path() / path, "x");
    std::string with_suffix = student_photo_path(mia, std::string(150, 'a') + ".jpg", media.path());
    // The underscore and seven random characters take 8 places from the stem, 82 - 8 = 74, so the
    // whole path stays at 100.
    EXPECT_THAT(with_suffix, MatchesRegex("students/4/12-a{74}_[A-Za-z0-9]{7}\\.jpg"));
}

}  // namespace
}  // namespace pennrix::records
