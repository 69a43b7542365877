// Writing the grade audit of changed results and the automatic grade shifts of an assessment
// edit.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/date_time.h"
#include "core/decimal.h"
#include "records/grading.h"
#include "records/history.h"
#include "records/school_structure.h"

namespace pennrix::db {
class Connection;
}
namespace pennrix::services {

// The five raw result values of a grade.
struct GradeSnapshot {
    std::optional<core::Decimal> value;
    std::optional<core::Decimal> points;
    std::string participation_symbol;
    bool is_excused = false;
    std::string comment;
};

// Take it before the submitted values are applied (for a new result: create it empty first).
GradeSnapshot grade_audit_snapshot(const records::Grade& grade);

// Compares the saved grade with `old` as values (2 equals 2.0, 18 equals 18.00; texts and yes/no
// exactly) and writes one audit entry with the old and new values of all five fields when
// anything differs; nothing otherwise. Runs in the caller's transaction.
std::optional<records::GradeAuditLog> log_grade_change(db::Connection& db,
                                                       const records::Grade& saved,
                                                       const GradeSnapshot& old);
// The same with the entry's time given: every result of one column save is logged at the same
// time, so that the save can be found and taken back as a whole.
std::optional<records::GradeAuditLog> log_grade_change(db::Connection& db,
                                                       const records::Grade& saved,
                                                       const GradeSnapshot& old,
                                                       const core::Timestamp& changed_at);

// One result of an assessment with its student and its effective value then.
struct EffectiveGrade {
    std::int64_t grade_id = 0;
    records::Student student;
    std::optional<core::Decimal> value;  // nothing when excused or not determinable
};

// Every result of the assessment, read from the database in result order (last name, first
// name). Take it before an assessment edit is applied.
std::vector<EffectiveGrade> effective_grades(db::Connection& db,
                                             const records::Assessment& assessment);

// Reads the effective values again after the assessment was saved and writes, for each result
// of `before` whose value changed numerically (or that is gone), one change log entry "Note
// <last name> <first name> (automatisch)" of the assessment, old and new as grade texts ("-",
// "1", "1,5"), in one batch. Results created after `before` was taken are not considered.
std::vector<records::ChangeLog> log_grade_effects(db::Connection& db,
                                                  const records::Assessment& saved,
                                                  const std::vector<EffectiveGrade>& before,
                                                  std::string_view context = {});

// "-" for no value, else the number without trailing zeros and with a decimal comma.
std::string grade_value_text(const std::optional<core::Decimal>& value);

}  // namespace pennrix::services
