// Editing a school year.
#include "pages/manage/edit_flow.h"
#include "pages/manage/manage_pages.h"
#include "pages/setup/school_year_form.h"
#include "records/school_year_repository.h"

namespace pennrix::pages::manage {

web::Response school_year_update(web::RequestContext& context) {
    auto& db = context.db();
    auto year = records::SchoolYearRepository(db).get(context.int_param("year_id"));
    auto dashboard = context.url_for("dashboard", {}, {{"schuljahr", year.id}});
    EditPage<records::SchoolYear> page;
    page.record = year;
    page.form = setup::school_year_form(&year);
    page.tracked_fields = services::SCHOOL_YEAR_FIELDS;
    page.object_type = services::OBJECT_SCHOOL_YEAR;
    page.title = "Schuljahr bearbeiten: " + year.name;
    page.back_url = dashboard;
    page.target = [dashboard](const records::SchoolYear&) { return dashboard; };
    page.delete_url = context.url_for("school_year_delete", {{"year_id", year.id}});
    page.extra_checks = [&db](web::Form& form, const records::SchoolYear& record) {
        setup::validate_school_year_form(form, db, record.id);
    };
    // An active year makes every other year inactive; those get no history entry.
    page.save = [](db::Connection& db, const web::Form& form, records::SchoolYear& record) {
        setup::apply_school_year_form(form, record);
        records::SchoolYearRepository(db).save(record);
    };
    return edit_view(context, page);
}

}  // namespace pennrix::pages::manage
