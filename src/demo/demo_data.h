// load_demo_data: the grade book replaced by (or filled with) the demo data set in one transaction.
#pragma once

#include <cstdint>
#include <stdexcept>

#include "core/date_time.h"

namespace pennrix::db {
class Connection;
}
namespace pennrix::demo {

inline constexpr const char* DATA_EXISTS = "Es gibt schon Daten. Mit --reset werden sie ersetzt.";
inline constexpr const char* TEMPLATE_EXISTS =
    "Es gibt schon einen Notenschlüssel „Schularbeit Standard“. Mit --reset wird er ersetzt.";

// The command refuses to run; nothing was changed.
class DemoDataRefused : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct DemoCounts {
    std::int64_t classes = 0;
    std::int64_t students = 0;
    std::int64_t results = 0;
};

// Deletes every class with all that hangs on it, the subjects and students left without a class,
// every school year, every grade scale template and the whole change history. The profile stays.
void clear_grade_book(db::Connection& db);

// In one transaction: with `reset` clears the grade book, then builds the data set for `today`.
// Without `reset` refuses (DemoDataRefused, nothing written) when a school year or the demo's
// template already exists. Any other failure rolls everything back and leaves the exception.
// Gives the numbers of classes, students and results in the database afterwards.
DemoCounts load_demo_data(db::Connection& db, bool reset, const core::Date& today);

}  // namespace pennrix::demo
