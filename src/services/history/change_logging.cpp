#include "services/history/change_logging.h"

#include "records/history_repository.h"

namespace pennrix::services::detail {

std::vector<records::ChangeLog> write_changes(db::Connection& db, std::string_view object_type,
                                              std::int64_t object_id, std::string object_label,
                                              std::string_view context,
                                              std::vector<FieldChange> changes) {
    std::vector<records::ChangeLog> entries;
    for (FieldChange& change : changes) {
        records::ChangeLog entry;
        entry.object_type = std::string(object_type);
        entry.object_id = object_id;
        entry.object_label = object_label;
        entry.context = std::string(context);
        entry.field_label = std::string(change.label);
        entry.old_value = std::move(change.old_value);
        entry.new_value = std::move(change.new_value);
        entries.push_back(std::move(entry));
    }
    records::ChangeLogRepository(db).insert_all(entries);
    return entries;
}

records::ChangeLog write_deletion(db::Connection& db, std::string_view object_type,
                                  std::int64_t object_id, std::string object_label,
                                  std::string_view context, std::string_view details) {
    records::ChangeLog entry;
    entry.object_type = std::string(object_type);
    entry.object_id = object_id;
    entry.object_label = std::move(object_label);
    entry.context = std::string(context);
    entry.field_label = "Gelöscht";
    entry.old_value = std::string(details);
    records::ChangeLogRepository(db).insert(entry);
    return entry;
}

}  // namespace pennrix::services::detail
