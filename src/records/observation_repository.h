// Loading, saving and deleting the dated observations about students.
#pragma once

#include <optional>
#include <vector>

#include "records/school_structure.h"

namespace pennrix::db {
class Connection;
}
namespace pennrix::records {

// Lookup, save and insert conventions as in school_year_repository.h.
class ObservationRepository {
  public:
    explicit ObservationRepository(db::Connection& db) : m_db(db) {}

    std::optional<StudentObservation> find(std::int64_t id);
    StudentObservation get(std::int64_t id);
    std::vector<StudentObservation> list();  // newest date first, then newest written first
    std::vector<StudentObservation> list_by_student(std::int64_t student_id);  // observations
    std::vector<StudentObservation> list_by_class_group(
        std::int64_t class_group_id);  // observations

    // Insert sets created_at; later saves keep it.
    void save(StudentObservation& observation);
    void insert(StudentObservation& observation);
    void remove(std::int64_t id);

  private:
    db::Connection& m_db;
};

}  // namespace pennrix::records
