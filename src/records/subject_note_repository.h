// Loading, saving and deleting the one free-text note per student and subject.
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
class SubjectNoteRepository {
  public:
    explicit SubjectNoteRepository(db::Connection& db) : m_db(db) {}

    std::optional<StudentSubjectNote> find(std::int64_t id);
    StudentSubjectNote get(std::int64_t id);
    // Student's last name, first name, then the subject.
    std::vector<StudentSubjectNote> list();
    std::vector<StudentSubjectNote> list_by_student(std::int64_t student_id);  // subject_notes
    std::vector<StudentSubjectNote> list_by_class_group(
        std::int64_t class_group_id);  // student_notes
    std::optional<StudentSubjectNote> find_for(std::int64_t student_id,
                                               std::int64_t class_group_id);
    // The note for the pair, inserted empty when missing; safe against a concurrent insert.
    FoundOrCreated<StudentSubjectNote> find_or_create(std::int64_t student_id,
                                                      std::int64_t class_group_id);

    // Sets updated_at.
    void save(StudentSubjectNote& note);
    void insert(StudentSubjectNote& note);
    void remove(std::int64_t id);

  private:
    db::Connection& m_db;
};

}  // namespace pennrix::records
