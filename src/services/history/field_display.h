// How records appear in the change history: field values as display text, record labels and
// the context text that places a record in the school structure.
#pragma once

#include <string>
#include <string_view>

#include "records/grading.h"
#include "records/school_structure.h"

namespace pennrix::db {
class Connection;
}
namespace pennrix::services {

// The display text of a field's current value: empty for no value or empty text; choices by
// their label ("2. Halbjahr", "Punkte", "Halbe Punkte"; a value outside the list as plain text);
// "ja"/"nein"; dates "07.09.2026"; decimals in their shortest form with a comma ("92,5", "2");
// whole numbers in digits; references by the referenced record's text form (read from `db`); a
// photo by its stored name. Throws std::out_of_range for a field the record type has no display
// rule for (a programming mistake).
std::string display_field_value(db::Connection& db, const records::SchoolYear& record,
                                std::string_view field);
std::string display_field_value(db::Connection& db, const records::SchoolClass& record,
                                std::string_view field);
std::string display_field_value(db::Connection& db, const records::ClassGroup& record,
                                std::string_view field);
std::string display_field_value(db::Connection& db, const records::GradeCategory& record,
                                std::string_view field);
std::string display_field_value(db::Connection& db, const records::Assessment& record,
                                std::string_view field);
std::string display_field_value(db::Connection& db, const records::Student& record,
                                std::string_view field);
std::string display_field_value(db::Connection& db, const records::StudentObservation& record,
                                std::string_view field);
std::string display_field_value(db::Connection& db, const records::GradeScaleTemplate& record,
                                std::string_view field);
std::string display_field_value(db::Connection& db, const records::FinalGrade& record,
                                std::string_view field);

// The record's text form as the history names it (not yet cut): years, classes, categories and
// templates by name, a subject "1A - Mathematik", an assessment by title, a student "Muster, Mia",
// an observation "Muster, Mia - 2026-06-01", a final grade "Muster, Mia - 1A - Mathematik".
std::string object_label(db::Connection& db, const records::SchoolYear& record);
std::string object_label(db::Connection& db, const records::SchoolClass& record);
std::string object_label(db::Connection& db, const records::ClassGroup& record);
std::string object_label(db::Connection& db, const records::GradeCategory& record);
std::string object_label(db::Connection& db, const records::Assessment& record);
std::string object_label(db::Connection& db, const records::Student& record);
std::string object_label(db::Connection& db, const records::StudentObservation& record);
std::string object_label(db::Connection& db, const records::GradeScaleTemplate& record);
std::string object_label(db::Connection& db, const records::FinalGrade& record);

// The context text of a record for the history writers, parts joined by " · ": a class its
// year ("2025/26"; take it before a class is moved), a subject "2025/26 · 1A", a category,
// assessment or final grade "2025/26 · 1A · Mathematik", a student or observation the year and
// class of the student's class. Records that do not exist (any more) give empty parts' text.
std::string change_context(db::Connection& db, const records::SchoolClass& record);
std::string change_context(db::Connection& db, const records::ClassGroup& record);
std::string change_context(db::Connection& db, const records::GradeCategory& record);
std::string change_context(db::Connection& db, const records::Assessment& record);
std::string change_context(db::Connection& db, const records::FinalGrade& record);
std::string change_context(db::Connection& db, const records::Student& record);
std::string change_context(db::Connection& db, const records::StudentObservation& record);

// The separator of context parts: blank, middle dot, blank.
inline constexpr std::string_view CONTEXT_SEPARATOR = " · ";

}  // namespace pennrix::services
