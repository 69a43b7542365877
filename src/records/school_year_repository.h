// Loading, saving and deleting school years.
#pragma once

#include <optional>
#include <vector>

#include "records/school_structure.h"

namespace pennrix::db {
class Connection;
}
namespace pennrix::records {

// Lookups: `find` gives nothing and `get` throws core::NotFound for an unknown id (in every
// repository of this layer).
class SchoolYearRepository {
  public:
    explicit SchoolYearRepository(db::Connection& db) : m_db(db) {}

    std::optional<SchoolYear> find(std::int64_t id);
    SchoolYear get(std::int64_t id);
    std::vector<SchoolYear> list();  // newest start first
    // The active year; else the newest; nothing when there are no years.
    std::optional<SchoolYear> current();

    // Saving applies the save rules, then inserts a record with id 0 (setting its id) or updates
    // any other; an update of a row that no longer exists throws core::NotFound, a broken
    // uniqueness rule db::DatabaseError. `insert` is for the data import: it stores the record as
    // it is, without save rules, and keeps an id the record carries (0 lets the database assign
    // one). Timestamps set at creation or save are set to now by both. (The same in every
    // repository of this layer.) Save rule here: an active year deactivates every other year in
    // the same transaction.
    void save(SchoolYear& year);
    void insert(SchoolYear& year);
    // Throws DeleteRefused while classes or subjects refer to the year.
    void remove(std::int64_t id);

  private:
    void deactivate_others(const SchoolYear& year);

    db::Connection& m_db;
};

}  // namespace pennrix::records
