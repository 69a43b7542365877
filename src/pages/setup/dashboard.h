// The start page (route "dashboard"): the classes of one school year with their subjects.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "records/school_structure.h"
#include "web/response.h"

namespace pennrix::db {
class Connection;
}
namespace pennrix::web {
class RequestContext;
}

namespace pennrix::pages::setup {

struct DashboardClass {
    records::SchoolClass school_class;
    std::vector<records::ClassGroup> dashboard_subjects;  // by subject name
    std::int64_t student_count = 0;                       // active students
};

struct DashboardView {
    std::vector<records::SchoolYear> school_years;  // newest start first
    std::optional<records::SchoolYear> current_year;
    std::optional<records::SchoolYear> selected_year;
    std::vector<DashboardClass> school_classes;  // of the selected year, by name
    std::int64_t class_count = 0;
    std::int64_t student_count = 0;
    std::string account_display_name;
};

// `schuljahr` is the query value as sent; one that names no year selects the current year.
DashboardView build_dashboard_view(db::Connection& db, const std::optional<std::string>& schuljahr);

web::Response dashboard(web::RequestContext& context);

}  // namespace pennrix::pages::setup
