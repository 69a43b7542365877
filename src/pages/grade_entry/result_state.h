// The state a result had when its row was shown, carried in the row's hidden field, so that a
// save can tell a result that changed meanwhile (another tab, the grade page) from one the
// teacher is overwriting on purpose.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "records/grading.h"

namespace pennrix::pages::grade_entry {

// The name of the hidden field beside a row's entries ("12-shown_state").
inline constexpr std::string_view SHOWN_STATE_FIELD = "shown_state";

// The fields the entry type offers, as one text: equal texts mean equal results as the teacher
// sees them (2 equals 2.0; fields the entry type does not offer are left out).
std::string result_state(const records::Grade& grade, records::EntryType entry_type);

// The result as a teacher reads it in a message: "18,5 Punkte", "Note 2", "+", "leer", with
// ", entschuldigt" and the comment when there are any. `state` is a text of result_state; an
// unreadable one gives "unbekannt".
std::string describe_result_state(std::string_view state);

}  // namespace pennrix::pages::grade_entry
