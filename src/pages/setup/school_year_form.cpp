#include "pages/setup/school_year_form.h"

#include "records/school_year_repository.h"

namespace pennrix::pages::setup {

web::Form school_year_form(const records::SchoolYear* year) {
    const auto& info = records::SchoolYear::info();
    web::Form form;
    auto& name = form.add_text("name", std::string(info.field_label("name")), 32);
    auto& starts_on = form.add_date("starts_on", std::string(info.field_label("starts_on")));
    auto& ends_on = form.add_date("ends_on", std::string(info.field_label("ends_on")));
    auto& is_active = form.add_boolean("is_active", std::string(info.field_label("is_active")));
    if (year != nullptr) {
        name.initial(year->name);
        starts_on.initial(year->starts_on.iso());
        ends_on.initial(year->ends_on.iso());
        is_active.initial(year->is_active ? "1" : "");
    }
    return form;
}

bool validate_school_year_form(web::Form& form, db::Connection& db, std::int64_t own_id) {
    if (!form.is_valid())
        return false;
    for (const auto& other : records::SchoolYearRepository(db).list()) {
        if (other.id != own_id && other.name == form.text("name")) {
            form.add_error("name", "Schuljahr mit diesem Name existiert bereits.");
            return false;
        }
    }
    return true;
}

void apply_school_year_form(const web::Form& form, records::SchoolYear& year) {
    year.name = form.text("name");
    // Precondition: the form was validated. Dereferencing a date that is not there would be
    // undefined behaviour.
    year.starts_on = *form.date("starts_on");
    year.ends_on = *form.date("ends_on");
    year.is_active = form.boolean("is_active");
}

}  // namespace pennrix::pages::setup
