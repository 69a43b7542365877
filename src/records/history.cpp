/*
 * Joins a record's label and the time of its change, in UTC to the minute, into one display line.
 */
#include "records/history.h"

namespace pennrix::records {

std::string text_form(const GradeAuditLog& entry, const std::string& grade_text) {
    return grade_text + " am " + entry.changed_at.utc_minutes();
}

std::string text_form(const ChangeLog& entry) {
    return entry.object_label + ": " + entry.field_label + " am " + entry.changed_at.utc_minutes();
}

}  // namespace pennrix::records
