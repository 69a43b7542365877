// Loading, saving and deleting assessments ("Leistungen").
#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "records/grading.h"

namespace pennrix::db {
class Connection;
}
namespace pennrix::records {

// Lookup, save and insert conventions as in school_year_repository.h.
class AssessmentRepository {
  public:
    explicit AssessmentRepository(db::Connection& db) : m_db(db) {}

    std::optional<Assessment> find(std::int64_t id);
    Assessment get(std::int64_t id);
    std::vector<Assessment> list();  // newest date first, then title
    std::vector<Assessment> list_by_class_group(std::int64_t class_group_id);  // assessments
    std::vector<Assessment> list_by_category(std::int64_t category_id);        // assessments
    // The assessments of every subject of the class, in one query.
    std::vector<Assessment> list_by_school_class(std::int64_t school_class_id);
    // The entry type of the assessment's category (core::NotFound when either is missing).
    EntryType entry_type(const Assessment& assessment);
    // The assessments with these ids (those that exist) with their category's entry type, in one
    // query: for lists that show results of many assessments.
    std::vector<std::pair<Assessment, EntryType>> list_with_entry_types(
        const std::vector<std::int64_t>& ids);

    // Save rule: the category must be one of the assessment's own subject; any other (also one
    // that does not exist) throws SaveRefused and nothing is stored.
    void save(Assessment& assessment);
    void insert(Assessment& assessment);
    // Deletes its grades with their audit entries.
    void remove(std::int64_t id);

  private:
    db::Connection& m_db;
};

}  // namespace pennrix::records
