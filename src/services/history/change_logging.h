// Writing the change history of edited and deleted records, field by field as display text.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "records/history.h"
#include "services/history/field_display.h"
#include "services/history/object_types.h"

namespace pennrix::db {
class Connection;
}
namespace pennrix::services {

// Field name to display text, taken before an edit is applied.
using ChangeSnapshot = std::map<std::string, std::string, std::less<>>;

template <class Record>
ChangeSnapshot change_snapshot(db::Connection& db, const Record& record, FieldList fields) {
    ChangeSnapshot snapshot;
    for (std::string_view field : fields)
        snapshot.emplace(field, display_field_value(db, record, field));
    return snapshot;
}

namespace detail {

struct FieldChange {
    std::string_view label;
    std::string old_value;
    std::string new_value;
};

// Inserts one entry per change as one batch with one time stamp; cuts label and context.
std::vector<records::ChangeLog> write_changes(db::Connection& db, std::string_view object_type,
                                              std::int64_t object_id, std::string object_label,
                                              std::string_view context,
                                              std::vector<FieldChange> changes);

records::ChangeLog write_deletion(db::Connection& db, std::string_view object_type,
                                  std::int64_t object_id, std::string object_label,
                                  std::string_view context, std::string_view details);

}  // namespace detail

// Compares the saved record's display texts with `old` (a field missing there counts as empty
// text) and writes one entry per changed field in list order, labelled after saving; nothing
// when no display text differs. Call it inside the transaction of the save: a failing insert
// propagates and takes the change with it.
template <class Record>
std::vector<records::ChangeLog> log_changes(db::Connection& db, const Record& saved,
                                            const ChangeSnapshot& old, FieldList fields,
                                            std::string_view object_type,
                                            std::string_view context = {}) {
    std::vector<detail::FieldChange> changes;
    for (std::string_view field : fields) {
        std::string now = display_field_value(db, saved, field);
        auto before = old.find(field);
        std::string then = before == old.end() ? std::string() : before->second;
        if (now != then)
            changes.push_back({Record::info().field_label(field), std::move(then), std::move(now)});
    }
    if (changes.empty())
        return {};
    return detail::write_changes(db, object_type, saved.id, object_label(db, saved), context,
                                 std::move(changes));
}

// One entry "Gelöscht" with the details (the deletion's consequences joined by "; ", for an
// observation the start of its text) as old value; call it just before deleting, in the same
// transaction.
template <class Record>
records::ChangeLog log_deletion(db::Connection& db, const Record& record,
                                std::string_view object_type, std::string_view context = {},
                                std::string_view details = {}) {
    return detail::write_deletion(db, object_type, record.id, object_label(db, record), context,
                                  details);
}

}  // namespace pennrix::services
