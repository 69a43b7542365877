/*
 * Checks how photo file names are assigned to students. Names are first reduced to match keys of
 * plain lower-case letters and digits. The file's key is then compared with each student's keys,
 * and the outcome is one match, several candidates, none, or an empty key.
 */
#include "services/photos/photo_matching.h"

#include <gtest/gtest.h>

namespace pennrix::services {
namespace {

records::Student student(std::string first, std::string last, std::string external_id = "") {
    records::Student result;
    result.first_name = std::move(first);
    result.last_name = std::move(last);
    result.external_id = std::move(external_id);
    return result;
}

// Compatibility forms are split first, so full-width letters, ligatures and Roman numerals become
// plain ones. Letters without a decomposition, such as ß and Ł, are dropped altogether, as is an
// invalid byte.
TEST(MatchKey, DecomposesDropsMarksAndKeepsOnlyLettersAndDigits) {
    const std::pair<std::string, std::string> cases[] = {
        {"Müller", "muller"},
        {"Weiß", "wei"},
        {"Ève-Marie O'Neil", "evemarieoneil"},
        {"ＡＢＣ１２", "abc12"},
        {"ﬁne", "fine"},
        {"Ⅻ", "xii"},
        {"", ""},
        {"  _-. ", ""},
        {"Ju\xCC\x88rgen", "jurgen"},
        {"Łukasz Żółć", "ukaszzoc"},
        {"bad\xFFname", "badname"},
    };
    for (const auto& [text, key] : cases)
        EXPECT_EQ(normalize_match_key(text), key) << text;
}

// Keys that come out empty are left out, as an empty text would be contained in any file name.
// With only a first name, both orders give "eva", and the set keeps it once.
TEST(MatchKey, StudentKeysAreBothNameOrdersAndTheExternalId) {
    EXPECT_EQ(student_photo_match_keys(student("Eva", "Kern", "A-17")),
              (std::set<std::string>{"evakern", "kerneva", "a17"}));
    EXPECT_EQ(student_photo_match_keys(student("", "", "")), std::set<std::string>{});
    EXPECT_EQ(student_photo_match_keys(student("Eva", "", "--")), std::set<std::string>{"eva"});
}

TEST(PhotoMatch, AssignsFilesByNameOrExternalId) {
    // "evakern" is the beginning of "evakerner", so a file for the second student can also fit the
    // first. In the other order, "kernereva" does not contain "kerneva", and the match is clear.
    const std::vector<records::Student> students = {
        student("Eva", "Kern"),           student("Eva", "Kerner"), student("Tom", "Berg", "t12"),
        student("Ida", "Weiß", "S12345"), student("Jürgen", "Öz"),
    };
    const struct {
        std::string file;
        PhotoMatchKind kind;
        int student;  // index when matched
    } cases[] = {
        {"Kern Eva.jpg", PhotoMatchKind::Matched, 0},
        {"Eva Kerner.jpg", PhotoMatchKind::Ambiguous, -1},  // holds the key "evakern" too
        {"Kerner_Eva.png", PhotoMatchKind::Matched, 1},
        {"Eva.jpg", PhotoMatchKind::Unmatched, -1},
        {"Berg Tom.JPG", PhotoMatchKind::Matched, 2},
        {"T12.jpeg", PhotoMatchKind::Matched, 2},  // short id: only the whole stem
        {"foto_t12.jpeg", PhotoMatchKind::Unmatched, -1},
        {"foto_S12345.jpg", PhotoMatchKind::Matched, 3},   // five characters: also inside
        {"Weiss Ida.jpg", PhotoMatchKind::Unmatched, -1},  // ß is dropped, not "ss"
        {"Wei Ida.jpg", PhotoMatchKind::Matched, 3},
        {"C:\\Fotos\\Oez Juergen.jpg", PhotoMatchKind::Unmatched, -1},
        {"fotos/2024/Öz Jürgen.jpg", PhotoMatchKind::Matched, 4},
        {"jurgen-oz.tar.png", PhotoMatchKind::Matched, 4},  // only the last extension goes
        {"___.jpg", PhotoMatchKind::Empty, -1},
        {".jpg", PhotoMatchKind::Unmatched, -1},  // a dot file keeps its whole name
        {"", PhotoMatchKind::Empty, -1},
    };
    for (const auto& test : cases) {
        const PhotoMatch match = match_photo_to_student(test.file, students);
        EXPECT_EQ(match.kind, test.kind) << test.file;
        // Compared by address: the match points into the vector passed in, so that vector must
        // outlive it. Without a clear match the pointer is null, also when the result is
        // ambiguous.
        const records::Student* expected = test.student >= 0 ? &students[test.student] : nullptr;
        EXPECT_EQ(match.student, expected) << test.file;
    }
}

// Text around a full name, such as a year, does no harm, but a first name alone is not enough even
// with a single student to choose from.
TEST(PhotoMatch, EitherNameOrderWithDecorationsMatches) {
    const std::vector<records::Student> students = {student("Eva", "Kern")};
    EXPECT_EQ(match_photo_to_student("Kern Eva.jpg", students).kind, PhotoMatchKind::Matched);
    EXPECT_EQ(match_photo_to_student("eva_kern-2024.png", students).kind, PhotoMatchKind::Matched);
    EXPECT_EQ(match_photo_to_student("Eva.jpg", students).kind, PhotoMatchKind::Unmatched);
}

}  // namespace
}  // namespace pennrix::services
