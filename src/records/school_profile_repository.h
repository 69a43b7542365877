// Loading and saving the one profile row.
#pragma once

#include "records/school_structure.h"

namespace pennrix::db {
class Connection;
}
namespace pennrix::records {

class SchoolProfileRepository {
  public:
    explicit SchoolProfileRepository(db::Connection& db) : m_db(db) {}

    // The row with id 1, created with empty names when it does not exist yet.
    SchoolProfile load();
    // Saves into row 1 whatever id the record carries (inserted when missing); sets updated_at.
    void save(SchoolProfile& profile);

  private:
    db::Connection& m_db;
};

}  // namespace pennrix::records
