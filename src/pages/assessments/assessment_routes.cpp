/*
 * Binds four URL patterns to the page handlers of this directory. The route names serve to build
 * links, as the grade matrix page does with "assessment_update", and the placeholder names must
 * match those the handlers read with int_param.
 */
#include "pages/assessments/assessment_pages.h"
#include "web/router.h"

namespace pennrix::pages::assessments {

void add_assessment_routes(web::Router& router) {
    using web::MethodRule;
    router.add("category_create", "/faecher/<int:class_group_id>/kategorien/neu/",
               MethodRule::GetShowsPostActs, category_create);
    router.add("assessment_create", "/faecher/<int:class_group_id>/leistungen/neu/",
               MethodRule::GetShowsPostActs, assessment_create);
    router.add("assessment_update", "/leistungen/<int:assessment_id>/bearbeiten/",
               MethodRule::GetShowsPostActs, assessment_update);
    router.add("grade_matrix", "/leistungen/<int:assessment_id>/noten/",
               MethodRule::GetShowsPostActs, grade_matrix);
}

}  // namespace pennrix::pages::assessments
