// Starting a new school year from the old one: classes with their active students, subjects and
// active grading categories are copied; everything graded stays in the old year.
#pragma once

#include <string>
#include <vector>

#include "records/school_structure.h"

namespace pennrix::db {
class Connection;
}
namespace pennrix::services {

// An old class and the name its copy gets.
struct Transfer {
    records::SchoolClass old_class;
    std::string new_name;
};

struct CarriedClass {
    records::SchoolClass old_class;
    records::SchoolClass new_class;
    int students_copied = 0;
};

// One entry per transfer, in order.
using CarryOverSummary = std::vector<CarriedClass>;

// Copies the transferred classes, in order, into the stored year `new_year`, as one transaction:
// a failure (thrown on) leaves none of the copies behind.
CarryOverSummary carry_over_school_year(db::Connection& db, const records::SchoolYear& new_year,
                                        const std::vector<Transfer>& transfers);

// Stores `new_year` as the active year (every other year turns inactive) and copies the
// transfers into it, all in one transaction: when anything fails, the exception leaves the
// database as it was, without the new year. Sets the year's id.
CarryOverSummary start_school_year(db::Connection& db, records::SchoolYear& new_year,
                                   const std::vector<Transfer>& transfers);

}  // namespace pennrix::services
