// Frühwarnung: which students of a class are to be warned in which subject, and the observation
// that records an issued letter.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/date_time.h"
#include "core/decimal.h"
#include "records/school_structure.h"

namespace pennrix::db {
class Connection;
}
namespace pennrix::services {

// One letter to write: the student's standing in the subject's current term is negative (or
// borderline, when those were asked for).
struct WarningCandidate {
    records::Student student;
    records::ClassGroup class_group;
    core::Decimal standing;
    std::string band;  // BAND_NEGATIVE or BAND_BORDERLINE
};

// The candidates among the students, by student in the given order, then subject in the given
// order. Each subject counts its active categories in its current term (`active_term`), with
// one query per subject over that term's results.
std::vector<WarningCandidate> early_warning_candidates(db::Connection& db,
                                                       std::span<const records::Student> students,
                                                       std::span<const records::ClassGroup> groups,
                                                       bool include_borderline);

// The observation text of an issued letter: "Frühwarnung in Mathematik ausgestellt am 02.01.2027
// (1. Halbjahr)"; the term tells a warning of this term from one of the term before.
std::string early_warning_observation(const records::ClassGroup& group,
                                      const core::Date& issued_on);

// The dates of the letters issued in each subject's current term, by (student id, subject id),
// read from the subjects' observations (one query per subject).
using IssuedWarnings = std::map<std::pair<std::int64_t, std::int64_t>, std::vector<core::Date>>;
IssuedWarnings early_warnings_this_term(db::Connection& db,
                                        std::span<const records::ClassGroup> groups);

}  // namespace pennrix::services
