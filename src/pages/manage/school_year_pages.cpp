// Deleting a school year.
#include "pages/manage/delete_flow.h"
#include "pages/manage/manage_pages.h"
#include "pages/manage/record_deletion.h"
#include "records/school_year_repository.h"
#include "services/deletion/consequences.h"
#include "web/context.h"

namespace pennrix::pages::manage {

// Unlike the other delete pages built on DeletePage, this one sets blocked and lists no
// consequences.
web::Response school_year_delete(web::RequestContext& context) {
    auto& db = context.db();
    auto year = records::SchoolYearRepository(db).get(context.int_param("year_id"));
    DeletePage page;
    page.object_type = services::OBJECT_SCHOOL_YEAR;
    page.title = "Schuljahr " + year.name + " löschen";
    page.back_url = context.url_for("school_year_update", {{"year_id", year.id}});
    // The dashboard is addressed without a "schuljahr" value, because the year it would name is
    // the one just deleted.
    page.target_url = context.url_for("dashboard");
    page.blocked = services::school_year_blocked(db, year.id);
    page.text_form = records::text_form(year);
    // The function keeps a copy of the year, so the entry is written from the values loaded here.
    page.log_and_remove =
        log_and_remove<records::SchoolYearRepository>(year, services::OBJECT_SCHOOL_YEAR, "");
    return delete_view(context, page);
}

}  // namespace pennrix::pages::manage
