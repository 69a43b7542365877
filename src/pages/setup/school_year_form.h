// The school-year form of the create page and the school-year edit page.
#pragma once

#include <cstdint>

#include "records/school_structure.h"
#include "web/form.h"

namespace pennrix::db {
class Connection;
}
namespace pennrix::pages::setup {

// Name (unique), start and end (ISO dates with the browser's picker), active checkbox; pre-filled
// from `year` when given.
web::Form school_year_form(const records::SchoolYear* year = nullptr);

// Validates the bound form, including that no other school year (id other than `own_id`) has the
// name.
bool validate_school_year_form(web::Form& form, db::Connection& db, std::int64_t own_id = 0);

// Copies the cleaned values into the record.
void apply_school_year_form(const web::Form& form, records::SchoolYear& year);

}  // namespace pennrix::pages::setup
