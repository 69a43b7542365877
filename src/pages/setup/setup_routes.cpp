/*
 * Binds the dashboard and the setup pages to route names, URLs and method rules. Handlers redirect
 * and build links by these names, so renaming one means changing its users too.
 */
#include "pages/setup/dashboard.h"
#include "pages/setup/setup_pages.h"
#include "web/router.h"

namespace pennrix::pages::setup {

void add_setup_routes(web::Router& router) {
    using web::MethodRule;
    router.add("dashboard", "/", MethodRule::Any, dashboard);
    router.add("account_settings", "/einstellungen/", MethodRule::GetShowsPostActs,
               account_settings);
    router.add("school_year_create", "/schuljahre/neu/", MethodRule::GetShowsPostActs,
               school_year_create);
    router.add("school_class_create", "/klassen/neu/", MethodRule::GetShowsPostActs,
               school_class_create);
    // The parameter name must stay the same as the one subject_create passes to int_param.
    router.add("subject_create", "/klassen/<int:school_class_id>/faecher/neu/",
               MethodRule::GetShowsPostActs, subject_create);
}

}  // namespace pennrix::pages::setup
