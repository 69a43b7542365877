// What the class workspace shows: class, subject, section, term view and the requested category
// and assessment, read from the query parameters fach, bereich, halbjahr, kategorie, leistung.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "records/grading.h"
#include "records/school_structure.h"
#include "web/form_data.h"
#include "web/url.h"

namespace pennrix::db {
class Connection;
}
namespace pennrix::pages::workspace {

inline constexpr const char* SECTION_ASSESSMENTS = "leistungen";
inline constexpr const char* SECTION_MATRIX = "matrix";
inline constexpr const char* SECTION_CATEGORIES = "kategorien";
inline constexpr const char* SECTION_FINAL_GRADES = "abschlussnoten";

struct WorkspaceSelection {
    records::SchoolClass school_class;
    std::vector<records::ClassGroup> subjects;  // by subject name
    std::optional<records::ClassGroup> class_group;
    std::string section;    // one of the four section names
    std::string term_view;  // "1", "2" or "gesamt"
    records::Term new_assessment_term = records::Term::FIRST;
    std::optional<std::int64_t> requested_category_id;
    std::optional<std::int64_t> requested_assessment_id;
    std::vector<records::Student> students;          // active, by last name, first name
    std::vector<records::GradeCategory> categories;  // of the subject, all, by name

    // The term filter of the term view: none for "gesamt".
    std::optional<records::Term> term_filter() const;
};

// A whole positive number written in decimal digits, else none (so "abc", "" and "-1" select
// nothing).
std::optional<std::int64_t> parse_id(const std::optional<std::string>& text);

// Throws core::NotFound when the class does not exist. Values that name nothing select nothing.
WorkspaceSelection select_workspace(db::Connection& db, std::int64_t school_class_id,
                                    const web::FormData& query);

// Recomputes the term view and the term for new assessments after the section changed.
void apply_term_view(WorkspaceSelection& selection, const std::optional<std::string>& halbjahr);

// Query of a workspace link: fach, then the given parameters in order.
web::UrlArgs workspace_query(const WorkspaceSelection& selection, web::UrlArgs more = {});

}  // namespace pennrix::pages::workspace
