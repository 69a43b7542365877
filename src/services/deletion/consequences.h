// What the confirmation page of a deletion tells the teacher: counted consequences and the
// reason a deletion is refused.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pennrix::db {
class Connection;
}
namespace pennrix::services {

// "<n> <singular>" for exactly one, else "<n> <plural>" ("0 Noten", "1 Note", "2 Noten").
std::string count_label(std::int64_t count, std::string_view singular, std::string_view plural);

// The consequence texts, in the order the pages list them, counted from the current data.
std::vector<std::string> class_consequences(db::Connection& db, std::int64_t class_id);
std::vector<std::string> subject_consequences(db::Connection& db, std::int64_t group_id);
std::vector<std::string> category_consequences(db::Connection& db, std::int64_t category_id);
std::vector<std::string> assessment_consequences(db::Connection& db, std::int64_t assessment_id);
std::vector<std::string> student_consequences(db::Connection& db, std::int64_t student_id);
std::vector<std::string> template_consequences(db::Connection& db, std::int64_t template_id);

// Why a school year cannot be deleted yet: it still has classes, or subjects without a class
// that name it. Nothing when it can go.
std::optional<std::string> school_year_blocked(db::Connection& db, std::int64_t year_id);

}  // namespace pennrix::services
