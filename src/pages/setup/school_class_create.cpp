#include <nlohmann/json.hpp>

#include "pages/setup/preset_checkboxes.h"
#include "pages/setup/setup_pages.h"
#include "records/class_group_repository.h"
#include "records/school_class_repository.h"
#include "records/school_year_repository.h"
#include "services/category_presets.h"
#include "web/context.h"
#include "web/form.h"

namespace pennrix::pages::setup {

namespace {

web::Form school_class_form(db::Connection& db) {
    const auto& info = records::SchoolClass::info();
    std::vector<web::Choice> years;
    for (const auto& year : records::SchoolYearRepository(db).list())
        years.push_back({std::to_string(year.id), year.name});
    web::Form form;
    form.add_choice("school_year", std::string(info.field_label("school_year")), std::move(years));
    form.add_text("name", std::string(info.field_label("name")), 80);
    form.add_text("initial_subject", "Erstes Fach", 80);
    form.add_long_text("notes", std::string(info.field_label("notes"))).optional();
    return form;
}

bool class_exists(db::Connection& db, std::int64_t school_year_id, const std::string& name) {
    for (const auto& other : records::SchoolClassRepository(db).list_by_year(school_year_id)) {
        if (other.name == name)
            return true;
    }
    return false;
}

}  // namespace

web::Response school_class_create(web::RequestContext& context) {
    auto& db = context.db();
    web::Form form = school_class_form(db);
    // Read before validation, because the ticks are needed both for creating the categories and
    // for drawing a rejected form again.
    auto presets = ticked_presets(context.request());
    if (context.request().method == "POST") {
        form.bind(context.request());
        if (form.is_valid()) {
            // std::stoll throws on text that is not a number, so the conversion waits until the
            // form has passed its checks.
            std::int64_t year_id = std::stoll(form.text("school_year"));
            if (class_exists(db, year_id, form.text("name"))) {
                // The pair of year and name is at fault, not a single field, so the error is
                // attached to the form as a whole.
                form.add_error("", web::unique_together_message("Klasse", {"Schuljahr", "Klasse"}));
            } else {
                records::SchoolClass school_class;
                school_class.school_year_id = year_id;
                school_class.name = form.text("name");
                school_class.notes = form.text("notes");
                records::SchoolClassRepository(db).save(school_class);
                records::ClassGroup subject;
                // Uses the id of the class just saved, so the save above must come first. The
                // subject also repeats the year and takes the class's name as its own; what was
                // typed as the first subject goes into `subject`.
                subject.school_class_id = school_class.id;
                subject.school_year_id = year_id;
                subject.name = school_class.name;
                subject.subject = form.text("initial_subject");
                records::ClassGroupRepository(db).save(subject);
                services::create_category_presets(db, subject, presets);
                return context.redirect("school_class_detail",
                                        {{"school_class_id", school_class.id}},
                                        {{"fach", subject.id}});
            }
        }
    }
    // "notes" must remain the name of a form field, since the checkboxes are placed in front of
    // it.
    return context.render("grades/form.html",
                          {{"title", "Klasse anlegen"},
                           {"form", form_view_with_presets(form, presets, "notes", context)},
                           {"back_url", context.url_for("dashboard")}});
}

}  // namespace pennrix::pages::setup
