// Writing and reading the grade audit entries and the change log.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records/history.h"

namespace pennrix::db {
class Connection;
}
namespace pennrix::records {

struct GradeLinks;

// Entries are only ever inserted; they go with their grade or, for the change log, all at once.
class GradeAuditLogRepository {
  public:
    explicit GradeAuditLogRepository(db::Connection& db) : m_db(db) {}

    // Sets changed_at (now) and the new id; a nonzero id is kept (the data import).
    void insert(GradeAuditLog& entry);
    // The same at a given time: the entries of one save share it, which is how the history
    // finds every entry of that save again.
    void insert_at(GradeAuditLog& entry, const core::Timestamp& changed_at);
    // Whether the result has an audit entry after `entry` (later, or as late with a higher id).
    bool has_later_entry(const GradeAuditLog& entry);
    std::optional<GradeAuditLog> find(std::int64_t id);
    std::vector<GradeAuditLog> list();                                // newest first
    std::vector<GradeAuditLog> list_by_grade(std::int64_t grade_id);  // audit_logs
    // Every entry in the order of `list`, each with its result's student and assessment (zeros
    // when the result is gone), read joined one at a time without holding them; stops once
    // `visit` returns false.
    void for_each_with_links(
        const std::function<bool(const GradeAuditLog& entry, const GradeLinks& result)>& visit);
    // The newest `limit` entries, newest first (ties: higher id first), each with its result's
    // student, assessment, subject and year, in one joined query.
    std::vector<GradeAuditEntry> list_newest_entries(std::size_t limit);
    // Every entry of the assessment's results, newest first, joined as above.
    std::vector<GradeAuditEntry> list_entries_by_assessment(std::int64_t assessment_id);

  private:
    db::Connection& m_db;
};

class ChangeLogRepository {
  public:
    explicit ChangeLogRepository(db::Connection& db) : m_db(db) {}

    // Sets changed_at (now) and the new id (a nonzero id is kept); cuts object_label and context
    // to 200 characters first.
    void insert(ChangeLog& entry);
    // All entries with one shared changed_at, in one transaction; their ids keep their order.
    void insert_all(std::vector<ChangeLog>& entries);
    // Newest first; entries of the same instant by id, highest first.
    std::vector<ChangeLog> list();
    // The newest `limit` entries in the same order.
    std::vector<ChangeLog> list_newest(std::size_t limit);
    // The history of one record.
    std::vector<ChangeLog> list_for_object(std::string_view object_type, std::int64_t object_id);
    // Removes every entry (the demo-data reset).
    void remove_all();

  private:
    void insert_at(ChangeLog& entry, const core::Timestamp& changed_at);

    db::Connection& m_db;
};

}  // namespace pennrix::records
