/*
 * Registers the edit and delete pages from one table. The route names are the ones url_for and
 * contains look up elsewhere, and the placeholders are the names the handlers pass to int_param.
 * Renaming either here means changing those places too.
 */
#include "pages/manage/manage_pages.h"
#include "web/router.h"

namespace pennrix::pages::manage {

// With this table /kategorien/7/bearbeiten/ reaches category_update, which reads 7 as category_id.
void add_manage_routes(web::Router& router) {
    using web::MethodRule;
    // The table is gone when the function returns, but its pointers lead to string literals and
    // functions, which last as long as the program.
    struct Page {
        const char* name;
        const char* pattern;
        web::Response (*handler)(web::RequestContext&);
    };
    // Every page shows on GET and acts on POST; the observation deletion redirects on GET.
    const Page pages[] = {
        {"school_year_update", "/schuljahre/<int:year_id>/bearbeiten/", school_year_update},
        {"school_year_delete", "/schuljahre/<int:year_id>/loeschen/", school_year_delete},
        {"school_class_update", "/klassen/<int:school_class_id>/bearbeiten/", school_class_update},
        {"school_class_delete", "/klassen/<int:school_class_id>/loeschen/", school_class_delete},
        {"subject_update", "/faecher/<int:class_group_id>/bearbeiten/", subject_update},
        {"subject_delete", "/faecher/<int:class_group_id>/loeschen/", subject_delete},
        {"category_update", "/kategorien/<int:category_id>/bearbeiten/", category_update},
        {"category_weight_update", "/kategorien/<int:category_id>/gewichtung/",
         category_weight_update},
        {"category_scale_template_update", "/kategorien/<int:category_id>/notenschluessel/",
         category_scale_template_update},
        {"category_delete", "/kategorien/<int:category_id>/loeschen/", category_delete},
        {"assessment_delete", "/leistungen/<int:assessment_id>/loeschen/", assessment_delete},
        {"student_update", "/schueler/<int:student_id>/bearbeiten/", student_update},
        {"student_delete", "/schueler/<int:student_id>/loeschen/", student_delete},
        {"observation_update", "/beobachtungen/<int:observation_id>/bearbeiten/",
         observation_update},
        {"observation_delete", "/beobachtungen/<int:observation_id>/loeschen/", observation_delete},
    };
    // All rows get the same method rule, so a page that needs another one has to be registered
    // outside the table.
    for (const auto& page : pages)
        router.add(page.name, page.pattern, MethodRule::GetShowsPostActs, page.handler);
}

}  // namespace pennrix::pages::manage
