// Loading, saving and deleting students.
#pragma once

#include <optional>
#include <vector>

#include "records/school_structure.h"

namespace pennrix::db {
class Connection;
}
namespace pennrix::records {

// Lookup, save and insert conventions as in school_year_repository.h.
class StudentRepository {
  public:
    explicit StudentRepository(db::Connection& db) : m_db(db) {}

    std::optional<Student> find(std::int64_t id);
    Student get(std::int64_t id);
    std::vector<Student> list();                                       // last name, first name
    std::vector<Student> list_by_class(std::int64_t school_class_id);  // students

    void save(Student& student);
    void insert(Student& student);
    // Deletes the student's final grades, observations, subject notes and grades.
    void remove(std::int64_t id);

  private:
    db::Connection& m_db;
};

}  // namespace pennrix::records
