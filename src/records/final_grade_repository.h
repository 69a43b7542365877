// Loading, saving and deleting the report grades per student and subject.
#pragma once

#include <optional>
#include <vector>

#include "records/found_or_created.h"
#include "records/school_structure.h"

namespace pennrix::db {
class Connection;
}
namespace pennrix::records {

// Lookup, save and insert conventions as in school_year_repository.h.
class FinalGradeRepository {
  public:
    explicit FinalGradeRepository(db::Connection& db) : m_db(db) {}

    std::optional<FinalGrade> find(std::int64_t id);
    FinalGrade get(std::int64_t id);
    std::vector<FinalGrade> list();  // by id (the record has no order of its own)
    std::vector<FinalGrade> list_by_student(std::int64_t student_id);          // final_grades
    std::vector<FinalGrade> list_by_class_group(std::int64_t class_group_id);  // final_grades
    std::optional<FinalGrade> find_for(std::int64_t student_id, std::int64_t class_group_id);
    // The row for the pair, inserted empty when missing; safe against a concurrent insert.
    FoundOrCreated<FinalGrade> find_or_create(std::int64_t student_id, std::int64_t class_group_id);

    void save(FinalGrade& final_grade);
    void insert(FinalGrade& final_grade);
    void remove(std::int64_t id);

  private:
    db::Connection& m_db;
};

}  // namespace pennrix::records
