// Assigning photo files to students by their file names (first and last name, or external id).
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "records/school_structure.h"

namespace pennrix::services {

// Compatibility decomposition (NFKD), combining marks dropped, lower case, and only a-z and 0-9
// kept: "Müller" gives "muller", "Weiß" gives "wei". Empty for an empty text; bytes that are not
// UTF-8 are skipped.
std::string normalize_match_key(std::string_view text);

// First name directly followed by last name, the reverse, and the external id when there is
// one, each normalised; keys that normalise to nothing are left out.
std::set<std::string> student_photo_match_keys(const records::Student& student);

enum class PhotoMatchKind { Matched, Ambiguous, Unmatched, Empty };

struct PhotoMatch {
    PhotoMatchKind kind = PhotoMatchKind::Unmatched;
    const records::Student* student = nullptr;  // for Matched: one of the given students
};

// The file name's stem (no folder, no last extension) normalised; a student is a candidate when
// the stem equals one of their keys or contains one of their keys of at least 5 characters.
// One candidate: Matched; several: Ambiguous; none: Unmatched; an empty stem: Empty.
PhotoMatch match_photo_to_student(std::string_view filename,
                                  const std::vector<records::Student>& students);

}  // namespace pennrix::services
