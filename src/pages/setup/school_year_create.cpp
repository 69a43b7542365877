/*
 * Serves the page that adds a school year. A valid POST fills a new record, saves it and redirects
 * to class creation; a GET or a rejected POST ends in the render below, the latter with its errors
 * on the form.
 */
#include <nlohmann/json.hpp>

#include "pages/setup/school_year_form.h"
#include "pages/setup/setup_pages.h"
#include "records/school_year_repository.h"
#include "web/context.h"
#include "web/form_view.h"

namespace pennrix::pages::setup {

web::Response school_year_create(web::RequestContext& context) {
    web::Form form = school_year_form();
    if (context.request().method == "POST") {
        form.bind(context.request());
        // Must pass before apply_school_year_form, which dereferences both dates without a check.
        if (validate_school_year_form(form, context.db())) {
            records::SchoolYear year;
            apply_school_year_form(form, year);
            records::SchoolYearRepository(context.db()).save(year);
            return context.redirect("school_class_create");
        }
    }
    return context.render("grades/form.html", {{"title", "Schuljahr anlegen"},
                                               {"form", web::form_view(form, context)},
                                               {"back_url", context.url_for("dashboard")}});
}

}  // namespace pennrix::pages::setup
