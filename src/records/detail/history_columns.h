// Internal: the audit entries with their result as the repository and the history search read
// them; the logs' own columns come from record_members.h.
#pragma once

#include <string>

#include "records/detail/record_members.h"
#include "records/detail/stored_values.h"
#include "records/history.h"

namespace pennrix::records::detail {

// An audit entry joined with its result's student, assessment, subject and year ("l", "g", "s",
// "a", "cg", "y"); ends with a space, so that a WHERE can follow.
extern const std::string AUDIT_ENTRY_SELECT;
GradeAuditEntry read_audit_entry(RowReader& row);

}  // namespace pennrix::records::detail
