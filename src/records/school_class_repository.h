// Loading, saving and deleting the classes of the school years.
#pragma once

#include <optional>
#include <vector>

#include "records/school_structure.h"

namespace pennrix::db {
class Connection;
}
namespace pennrix::records {

// Lookup, save and insert conventions as in school_year_repository.h.
class SchoolClassRepository {
  public:
    explicit SchoolClassRepository(db::Connection& db) : m_db(db) {}

    std::optional<SchoolClass> find(std::int64_t id);
    SchoolClass get(std::int64_t id);
    std::vector<SchoolClass> list();  // newest year first, then name
    std::vector<SchoolClass> list_by_year(std::int64_t school_year_id);  // school_classes

    // Save rule: a renamed or moved class takes its subjects along (their copies of its year and
    // name) in the same transaction; when a subject cannot follow (another subject of that name
    // exists in the target year), nothing is saved.
    void save(SchoolClass& school_class);
    void insert(SchoolClass& school_class);
    // Deletes its subjects and students with everything that hangs on them.
    void remove(std::int64_t id);

  private:
    db::Connection& m_db;
};

}  // namespace pennrix::records
