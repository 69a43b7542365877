#include "pages/manage/manage_pages.h"
#include "web/router.h"

namespace pennrix::pages::manage {

void add_manage_routes(web::Router& router) {
    using web::MethodRule;
    struct Page {
        const char* name;
        const char* pattern;
        web::Response (*handler)(web::RequestContext&);
    };
    // Every page shows on GET and acts on POST; the observation deletion redirects on GET.
    const Page pages[] = {
        // HOLD school_year_update
        // HOLD school_year_delete
        {"school_class_update", "/klassen/<int:school_class_id>/bearbeiten/", school_class_update},
        {"school_class_delete", "/klassen/<int:school_class_id>/loeschen/", school_class_delete},
        {"subject_update", "/faecher/<int:class_group_id>/bearbeiten/", subject_update},
        {"subject_delete", "/faecher/<int:class_group_id>/loeschen/", subject_delete},
        // HOLD category_update
        // HOLD category_weight_update
        // HOLD category_scale_template_update
        // HOLD category_delete
        {"assessment_delete", "/leistungen/<int:assessment_id>/loeschen/", assessment_delete},
        // HOLD student_update
        // HOLD student_delete
        // HOLD observation_update
        // HOLD observation_delete
    };
    for (const auto& page : pages)
        router.add(page.name, page.pattern, MethodRule::GetShowsPostActs, page.handler);
}

}  // namespace pennrix::pages::manage
