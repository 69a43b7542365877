// The change history as a page of lines: both logs filtered, merged newest first, each line
// with the records it links to, the grade effect of a result change and what undo needs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "records/history_search.h"
#include "services/history/history_rows.h"
#include "services/history/object_types.h"

namespace pennrix::db {
class Connection;
}
namespace pennrix::services {

struct HistoryLine {
    HistoryRow row;
    records::HistoryPosition position;  // of the entry the line belongs to
    bool first_of_entry = true;         // an audit entry gives up to five lines
    std::string object_type;            // the change log's kind; empty for result changes
    std::int64_t object_id = 0;
    bool record_exists = false;  // the described record (for result changes: the result) exists
    std::optional<std::int64_t> student_id;
    std::string student_name;  // "Muster, Mia" for result changes
    std::optional<std::int64_t> class_group_id;
    std::optional<std::int64_t> school_class_id;
    std::optional<std::int64_t> assessment_id;
    // What a result change did, in words: "Note 4 → 3", "jetzt entschuldigt", "Kommentar
    // geändert"; empty when the raw values say it all.
    std::string effect;
    std::optional<std::int64_t> audit_id;  // result changes
};

struct HistoryPage {
    std::vector<HistoryLine> lines;
    // Set when older matching entries may exist: where "Ältere Einträge" goes on from.
    std::optional<records::HistoryPosition> older;
};

// The newest `limit` lines of the entries that match, read with the search's conditions (at
// most `limit` entries of each log), merged newest first with change log lines ahead on equal
// times, cut after `limit` lines. Without conditions these are exactly the rows of
// change_history_rows.
HistoryPage history_page(db::Connection& db, const records::HistorySearch& search,
                         std::size_t limit = HISTORY_LIMIT);

}  // namespace pennrix::services
