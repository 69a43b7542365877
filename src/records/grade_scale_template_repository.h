// Loading, saving and deleting grade scale templates.
#pragma once

#include <optional>
#include <vector>

#include "records/grading.h"

namespace pennrix::db {
class Connection;
}
namespace pennrix::records {

// Lookup, save and insert conventions as in school_year_repository.h.
class GradeScaleTemplateRepository {
  public:
    explicit GradeScaleTemplateRepository(db::Connection& db) : m_db(db) {}

    std::optional<GradeScaleTemplate> find(std::int64_t id);
    GradeScaleTemplate get(std::int64_t id);
    std::vector<GradeScaleTemplate> list();  // by name

    // Insert sets created_at and updated_at, an update updated_at.
    void save(GradeScaleTemplate& scale);
    void insert(GradeScaleTemplate& scale);
    // Categories that suggested the template keep their assessments and lose the suggestion.
    void remove(std::int64_t id);

  private:
    db::Connection& m_db;
};

}  // namespace pennrix::records
