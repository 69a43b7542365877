#include "pages/students/parent_view.h"
#include "pages/students/standing_explanation_page.h"
#include "pages/students/student_pages.h"

namespace pennrix::pages {

void add_student_routes(web::Router& router) {
    using web::MethodRule;
    router.add("student_create", "/klassen/<int:school_class_id>/schueler/neu/",
               MethodRule::GetShowsPostActs, student_create);
    router.add("student_detail", "/schueler/<int:student_id>/", MethodRule::GetShowsPostActs,
               student_detail);
    router.add("student_parent_view", "/schueler/<int:student_id>/elterngespraech/",
               MethodRule::Any, student_parent_view);
    router.add("standing_explanation",
               "/schueler/<int:student_id>/faecher/<int:class_group_id>/stand/", MethodRule::Any,
               standing_explanation);
    router.add("student_import", "/klassen/<int:school_class_id>/schueler/import/",
               MethodRule::GetShowsPostActs, student_import);
    router.add("student_photo_import", "/klassen/<int:school_class_id>/schueler/fotos-import/",
               MethodRule::GetShowsPostActs, student_photo_import);
}

}  // namespace pennrix::pages
