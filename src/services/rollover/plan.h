// Checking what the teacher posted on the rollover page before anything is stored.
#pragma once

#include <string>
#include <vector>

#include "records/school_structure.h"
#include "services/rollover/carry_over.h"

namespace pennrix::db {
class Connection;
}
namespace pennrix::services {

// Longest names the records allow, in characters.
inline constexpr std::size_t SCHOOL_YEAR_NAME_LENGTH = 32;
inline constexpr std::size_t CLASS_NAME_LENGTH = 80;

// One class of the latest year as posted: ticked or not, and its new name (untrimmed).
struct ClassChoice {
    records::SchoolClass school_class;
    bool taken = false;
    std::string posted_name;
};

struct RolloverInput {
    std::string year_name;  // trimmed
    std::string starts_on;  // as posted, "YYYY-MM-DD"
    std::string ends_on;
    std::vector<ClassChoice> classes;  // the latest year's classes in name order
};

// The year to create and the transfers, or the messages that stop the rollover (in the order
// the teacher reads them: year name, dates, then class by class).
struct RolloverPlan {
    std::vector<std::string> messages;
    records::SchoolYear year;
    std::vector<Transfer> transfers;
};

RolloverPlan plan_rollover(db::Connection& db, const RolloverInput& input);

// Every letter in lower case, umlauts included ("ÄB" → "äb").
std::string unicode_lower(std::string_view text);

}  // namespace pennrix::services
