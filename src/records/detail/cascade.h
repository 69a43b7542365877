// Internal: the reference rules of deletion, carried out in code because the schema's references
// have no ON DELETE actions. Each function deletes one record and, first, everything that hangs on
// it (depth-first); call them inside one WriteScope so that nothing is deleted half.
#pragma once

#include "db/connection.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace pennrix::records::detail {

using Cascade = void (*)(db::Connection& db, std::int64_t id);

// Deletes row `id` of `table` (a fixed table name) with its dependants through `cascade` (or just
// the row when `cascade` is null) in one write scope. Throws core::NotFound, naming `label`, when
// the row does not exist.
void remove_record(db::Connection& db, const std::string& table, std::string_view label,
                   std::int64_t id, Cascade cascade = nullptr);

void cascade_delete_grade(db::Connection& db, std::int64_t grade_id);
void cascade_delete_assessment(db::Connection& db, std::int64_t assessment_id);
void cascade_delete_category(db::Connection& db, std::int64_t category_id);
// Categories, assessments, grades, final grades and subject notes go; observations stay and
// lose their subject.
void cascade_delete_class_group(db::Connection& db, std::int64_t class_group_id);
void cascade_delete_student(db::Connection& db, std::int64_t student_id);
// Its subjects and its students, each with everything that hangs on it.
void cascade_delete_school_class(db::Connection& db, std::int64_t school_class_id);
// Categories that suggest the template lose the suggestion.
void cascade_delete_grade_scale_template(db::Connection& db, std::int64_t template_id);

}  // namespace pennrix::records::detail
