// Loading, saving and deleting the results of the students in the assessments.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "records/found_or_created.h"
#include "records/grading.h"

namespace pennrix::db {
class Connection;
}
namespace pennrix::records {

// Whose result it is and in which assessment.
struct GradeLinks {
    std::int64_t student_id = 0;
    std::int64_t assessment_id = 0;
};

// Lookup, save and insert conventions as in school_year_repository.h.
// A part of the grade book: the subjects of one school year, class or subject name, and the
// assessments of one term; each part left open when not set.
struct BookSlice {
    std::optional<std::int64_t> school_year_id;
    std::optional<std::int64_t> school_class_id;
    std::optional<std::string> subject;
    std::optional<Term> term;
};

class GradeRepository {
  public:
    explicit GradeRepository(db::Connection& db) : m_db(db) {}

    std::optional<Grade> find(std::int64_t id);
    Grade get(std::int64_t id);
    // Student's last name, first name, then the assessment's date.
    std::vector<Grade> list();
    // Every result, one at a time without holding them, ordered by its subject's school year
    // start and class name, then as `list`; stops early once `visit` returns false. The two time
    // stamps are not read (they stay empty), so an odd stored time stamp leaves no result out.
    // With readers (db::open_readers_of_same_moment), the classes' results are read and sorted
    // on them, each on a thread of its own, while `visit` goes through the class before.
    void for_each_in_book_order(
        const std::function<bool(const Grade&)>& visit,
        std::span<const std::unique_ptr<db::Connection>> readers = {});
    // The same for the results of one part of the book, in the same order.
    void for_each_in_book_order(const BookSlice& slice,
                                const std::function<bool(const Grade&)>& visit);
    std::vector<Grade> list_by_assessment(std::int64_t assessment_id);  // grades
    std::vector<Grade> list_by_student(std::int64_t student_id);        // grades
    // The links of every result by its id, without reading the rest of the rows.
    std::unordered_map<std::int64_t, GradeLinks> list_links();
    std::optional<Grade> find_for(std::int64_t student_id, std::int64_t assessment_id);
    // The result for the pair, inserted empty when missing; safe against a concurrent insert.
    FoundOrCreated<Grade> find_or_create(std::int64_t student_id, std::int64_t assessment_id);

    // Insert sets created_at and updated_at, an update updated_at.
    void save(Grade& grade);
    void insert(Grade& grade);
    // Deletes its audit entries too.
    void remove(std::int64_t id);

  private:
    db::Connection& m_db;
};

}  // namespace pennrix::records
