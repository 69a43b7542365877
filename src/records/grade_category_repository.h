// Loading, saving and deleting the grading categories of the subjects.
#pragma once

#include <optional>
#include <vector>

#include "records/grading.h"

namespace pennrix::db {
class Connection;
}
namespace pennrix::records {

// Lookup, save and insert conventions as in school_year_repository.h.
class GradeCategoryRepository {
  public:
    explicit GradeCategoryRepository(db::Connection& db) : m_db(db) {}

    std::optional<GradeCategory> find(std::int64_t id);
    GradeCategory get(std::int64_t id);
    std::vector<GradeCategory> list();                                            // by name
    std::vector<GradeCategory> list_by_class_group(std::int64_t class_group_id);  // categories
    std::vector<GradeCategory> list_by_template(std::int64_t template_id);        // categories
    // The categories of every subject of the class by name, in one query.
    std::vector<GradeCategory> list_by_school_class(std::int64_t school_class_id);

    void save(GradeCategory& category);
    void insert(GradeCategory& category);
    // Deletes its assessments with their grades.
    void remove(std::int64_t id);

  private:
    db::Connection& m_db;
};

}  // namespace pennrix::records
