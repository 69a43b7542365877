// Reading both logs as one kind of history row, for the change history and the record pages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/date_time.h"
#include "records/grading.h"
#include "records/history.h"
#include "services/history/object_types.h"

namespace pennrix::db {
class Connection;
}
namespace pennrix::services {

// One line of history. The pages show `old_value` and `new_value` as the row's old and new text.
struct HistoryRow {
    core::Timestamp changed_at;
    std::string kind;     // kind label; "Note" for result changes
    std::string object;   // record label; for result changes the assessment's title
    std::string context;  // "2025/26 · 1A · Mathematik"
    std::string label;    // field label; for result changes "<field> <last name> <first name>"
    std::string old_value;
    std::string new_value;
};

// One row per entry, in the given order.
std::vector<HistoryRow> changelog_rows(std::span<const records::ChangeLog> entries);

// The newest `limit` grade audit entries, newest first, each with its result's student,
// assessment, subject and year, read in one joined query.
std::vector<records::GradeAuditEntry> grade_audit_logs(db::Connection& db,
                                                       std::size_t limit = HISTORY_LIMIT);

// For each entry in order, one row per audited field whose old and new values differ (as
// values): yes/no as "ja"/"nein", no value as empty text, numbers with their stored places and a
// comma ("2,0", "17,50"), symbols and comments as stored. An entry without a difference gives no
// row.
std::vector<HistoryRow> grade_audit_rows(std::span<const records::GradeAuditEntry> entries);

// The assessment's own change log rows (edits and automatic grade effects) and the rows of the
// audit entries of its results, newest first; on equal times change log rows stay ahead of
// result rows and each keeps its order. No limit.
std::vector<HistoryRow> assessment_history(db::Connection& db,
                                           const records::Assessment& assessment);

// The change log rows of one record, newest first (ties: the later entry first).
std::vector<HistoryRow> record_history(db::Connection& db, std::string_view object_type,
                                       std::int64_t object_id);

// The newest `limit` entries of each log as rows, merged newest first (change log rows ahead on
// equal times), cut to `limit` rows: the change history of the whole grade book.
std::vector<HistoryRow> change_history_rows(db::Connection& db, std::size_t limit = HISTORY_LIMIT);

}  // namespace pennrix::services
