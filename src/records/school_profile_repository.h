// Loading and saving the one profile row.
#pragma once

#include "records/school_structure.h"

namespace SQLite {
class Database;
}

namespace pennrix::records {

class SchoolProfileRepository {
  public:
    explicit SchoolProfileRepository(SQLite::Database& db) : m_db(db) {}

    // The row with id 1, created with empty names when it does not exist yet.
    SchoolProfile load();
    // Saves into row 1 whatever id the record carries (inserted when missing); sets updated_at.
    void save(SchoolProfile& profile);

  private:
    SQLite::Database& m_db;
};

}  // namespace pennrix::records
