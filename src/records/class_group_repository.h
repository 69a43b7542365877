// Loading, saving and deleting the subjects taught in the classes.
#pragma once

#include <optional>
#include <vector>

#include "records/school_structure.h"

namespace pennrix::db {
class Connection;
}
namespace pennrix::records {

// Lookup, save and insert conventions as in school_year_repository.h.
class ClassGroupRepository {
  public:
    explicit ClassGroupRepository(db::Connection& db) : m_db(db) {}

    std::optional<ClassGroup> find(std::int64_t id);
    ClassGroup get(std::int64_t id);
    // Newest year first, then class name, then subject.
    std::vector<ClassGroup> list();
    std::vector<ClassGroup> list_by_year(std::int64_t school_year_id);    // class_groups
    std::vector<ClassGroup> list_by_class(std::int64_t school_class_id);  // subject_groups

    // A subject of a class first takes the class's year and name (core::NotFound when the class
    // does not exist).
    void save(ClassGroup& group);
    void insert(ClassGroup& group);
    // Saves every subject of the class once more, so that they follow its new name or year;
    // SchoolClassRepository::save does this itself.
    void follow_class(std::int64_t school_class_id);
    // Deletes its categories, assessments, grades, final grades and subject notes; its
    // observations stay without subject.
    void remove(std::int64_t id);

  private:
    void copy_from_class(ClassGroup& group);

    db::Connection& m_db;
};

}  // namespace pennrix::records
