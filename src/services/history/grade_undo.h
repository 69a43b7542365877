// Taking result changes back: the values a result had before an audit entry (or every result
// before one column save) are stored again and audited as a change of their own, so the undo
// shows in the history and can itself be taken back.
#pragma once

#include <cstdint>
#include <vector>

#include "records/grading.h"
#include "records/history.h"

namespace pennrix::db {
class Connection;
}
namespace pennrix::services {

struct UndoStep {
    records::GradeAuditEntry entry;  // the change taken back, with its student and assessment
    records::Grade current;          // the result as stored now
    // The result was changed again after the entry (or no longer holds the entry's new values)
    // and does not already hold the values to restore: taking the entry back would overwrite
    // that later change.
    bool changed_since = false;
};

struct UndoPlan {
    std::vector<UndoStep> steps;  // one per result, in the order of the history (newest first)
    bool needs_confirmation() const;
};

// The undo of one audit entry; core::NotFound when the entry (or its result) no longer exists.
UndoPlan plan_entry_undo(db::Connection& db, std::int64_t audit_id);
// The undo of the whole column save the entry belongs to: every audit entry of the same
// assessment written at the same time. Never touches other assessments or results.
UndoPlan plan_save_undo(db::Connection& db, std::int64_t audit_id);

// Stores each step's previous values and writes their audit entries at one shared time, in the
// caller's transaction. Gives the number of results whose values changed.
std::size_t apply_undo(db::Connection& db, const UndoPlan& plan);

}  // namespace pennrix::services
