// Internal: the columns of both history logs as the repository and the history search read them.
#pragma once

#include <string>

#include "records/detail/stored_values.h"
#include "records/history.h"

namespace pennrix::records::detail {

// Every column of an audit entry, from column 0 on.
GradeAuditLog read_audit(RowReader& row);
// Every column of a change log entry, from column 0 on.
ChangeLog read_change(RowReader& row);

// An audit entry joined with its result's student, assessment, subject and year ("l", "g", "s",
// "a", "cg", "y"); ends with a space, so that a WHERE can follow.
extern const std::string AUDIT_ENTRY_SELECT;
GradeAuditEntry read_audit_entry(RowReader& row);

}  // namespace pennrix::records::detail
