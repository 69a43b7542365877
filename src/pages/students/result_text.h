// Results and grades in words, as parents read them: "31/48 P. (64,6 %) → 4 (Genügend)".
#pragma once

#include <optional>
#include <string>

#include "core/decimal.h"
#include "records/choices.h"
#include "records/grading.h"

namespace pennrix::pages {

// "2 (Gut)" for a whole grade, else the grade with a decimal comma ("2,5").
std::string grade_with_word(const core::Decimal& grade);

// One result as parents read it: "31/48 P. (64,6 %) → 4 (Genügend)", "„+~“ → 2 (Gut)",
// "2 (Gut)", "entschuldigt"; `value` is the effective value.
std::string parent_result_text(const records::Grade& grade, const records::Assessment& assessment,
                               records::EntryType entry_type,
                               const std::optional<core::Decimal>& value);

}  // namespace pennrix::pages
