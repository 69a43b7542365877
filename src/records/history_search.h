// Reading both history logs filtered, newest first, with the records each entry is about.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/date_time.h"
#include "records/history.h"

namespace pennrix::db {
class Connection;
}
namespace pennrix::records {

// What kind of change an entry records; GRADES is results and final grades together.
enum class HistoryKind { ANY, RESULTS, FINAL_GRADES, EDITS, DELETIONS, GRADES };

// A place in the merged history (newest first; on equal times change log entries ahead of audit
// entries, each by id, highest first). A search with `before` reads only entries behind it.
struct HistoryPosition {
    core::Timestamp changed_at;
    bool in_change_log = false;
    std::int64_t id = 0;
};

// Conditions an entry must meet; unset ones do not restrict.
struct HistorySearch {
    std::optional<std::int64_t> school_class_id;
    std::optional<std::int64_t> class_group_id;
    std::optional<std::int64_t> student_id;
    std::optional<std::int64_t> assessment_id;
    std::optional<std::int64_t> grade_id;  // audit entries of one result only
    HistoryKind kind = HistoryKind::ANY;
    std::optional<core::Timestamp> from;   // at or after
    std::optional<core::Timestamp> until;  // before
    std::optional<core::Timestamp> changed_at;
    std::string text;  // a part of a label, name, title or value; any case of A-Z
    std::optional<HistoryPosition> before;
};

// A change log entry with what its record is (for records that still exist): the student, the
// subject, the class and the assessment it belongs to.
struct ChangeLogEntry {
    ChangeLog log;
    bool record_exists = false;
    std::optional<std::int64_t> student_id;
    std::optional<std::int64_t> class_group_id;
    std::optional<std::int64_t> school_class_id;
    std::optional<std::int64_t> assessment_id;
};

// How a text search reaches its entries; both give exactly the same rows. INDEXED first asks the
// file's trigram index which entries may hold the text (texts of three or more characters) and
// reads only those when they are few; PLAIN checks each entry along the time index.
enum class TextLookup { INDEXED, PLAIN };

// The newest `limit` matching entries of each log, newest first (ties: higher id first). Each
// reads only matching rows (conditions in SQL, bound values); a search that no change log entry
// can meet (results only, one result) reads nothing there.
std::vector<ChangeLogEntry> search_change_log(db::Connection& db, const HistorySearch& search,
                                              std::size_t limit,
                                              TextLookup lookup = TextLookup::INDEXED);
std::vector<GradeAuditEntry> search_grade_audit(db::Connection& db, const HistorySearch& search,
                                                std::size_t limit,
                                                TextLookup lookup = TextLookup::INDEXED);

}  // namespace pennrix::records
