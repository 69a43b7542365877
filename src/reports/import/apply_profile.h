// The school profile taken over from an imported data document.
#pragma once

#include <nlohmann/json.hpp>

namespace pennrix::db {
class Connection;
}
namespace pennrix::reports {

// With "school_profile" (this program's export): school name and teacher names from it, a
// missing key giving the empty text. Without it (the server edition's organisation export): the
// teacher is the first owner among the memberships (all memberships when none is an owner), and
// the organisation's name becomes the school name only when it is not empty, differs from the
// teacher's full name and does not end in " Organisation". Saves the profile.
void apply_profile(db::Connection& db, const nlohmann::json& data);

}  // namespace pennrix::reports
