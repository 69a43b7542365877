// The choice of school year, class, subject and term for the chosen reports, read from the query
// (`schuljahr`, `klasse`, `fach`, `halbjahr`). A value that names nothing is left out: the year
// falls back to the active one, the class and the subject to all, the term to both.
#pragma once

#include <string>
#include <vector>

#include "records/school_structure.h"
#include "reports/tables/report_filter.h"
#include "web/form_data.h"
#include "web/url.h"

namespace pennrix::db {
class Connection;
}
namespace pennrix::pages {

struct ReportChoice {
    reports::ReportFilter filter;
    std::vector<records::SchoolYear> years;     // newest first, for the form
    std::vector<records::SchoolClass> classes;  // of the chosen year, by name
    std::vector<std::string> subjects;          // names in the chosen year and class, sorted
    std::string year_name;                      // empty without any school year
    std::string class_name;                     // empty for all classes
    std::string term;                           // "1", "2" or "gesamt"
    std::string term_label;                     // "1. Halbjahr", "2. Halbjahr" or "Gesamt"

    // The query that gives this choice again; open parts are left out.
    web::UrlArgs query() const;
};

ReportChoice report_choice(db::Connection& db, const web::FormData& query);

}  // namespace pennrix::pages
