/*
 * Serves the page that adds a subject to a school class, optionally with preset grade categories.
 * The class is loaded first, because it supplies the duplicate check, the copied fields and the
 * links. A valid POST saves the subject, then creates its categories and redirects to the class
 * page; otherwise the form is shown again.
 */
#include <nlohmann/json.hpp>

#include "pages/setup/preset_checkboxes.h"
#include "pages/setup/setup_pages.h"
#include "records/class_group_repository.h"
#include "records/school_class_repository.h"
#include "services/category_presets.h"
#include "web/context.h"
#include "web/form.h"

namespace pennrix::pages::setup {

namespace {

web::Form subject_form() {
    const auto& info = records::ClassGroup::info();
    web::Form form;
    form.add_text("subject", std::string(info.field_label("subject")), 80);
    // Optional, so a subject without notes still passes is_valid.
    form.add_long_text("notes", std::string(info.field_label("notes"))).optional();
    return form;
}

}  // namespace

web::Response subject_create(web::RequestContext& context) {
    auto& db = context.db();
    records::SchoolClass school_class =
        records::SchoolClassRepository(db).get(context.int_param("school_class_id"));
    web::Form form = subject_form();
    // Read before the method check because both outcomes need it: a successful POST creates these
    // categories, and a rejected one shows the same ticks again.
    auto presets = ticked_presets(context.request());
    if (context.request().method == "POST") {
        form.bind(context.request());
        if (form.is_valid()) {
            records::ClassGroupRepository groups(db);
            bool taken = false;
            // The name has to be unique within this class only; another class may have the same
            // subject.
            for (const auto& other : groups.list_by_class(school_class.id))
                taken = taken || other.subject == form.text("subject");
            if (taken) {
                form.add_error("subject", "Dieses Fach gibt es in der Klasse schon.");
            } else {
                records::ClassGroup subject;
                subject.school_class_id = school_class.id;
                // Year and name are copied from the class at this moment; the user does not enter
                // them.
                subject.school_year_id = school_class.school_year_id;
                subject.name = school_class.name;
                subject.subject = form.text("subject");
                subject.notes = form.text("notes");
                // The save comes first: the presets are created for the stored subject, and the
                // redirect below needs its id.
                groups.save(subject);
                services::create_category_presets(db, subject, presets);
                return context.redirect("school_class_detail",
                                        {{"school_class_id", school_class.id}},
                                        {{"fach", subject.id}});
            }
        }
    }
    return context.render("grades/form.html",
                          {{"title", "Fach anlegen"},
                           {"subtitle", "Klasse " + school_class.name},
                           {"form", form_view_with_presets(form, presets, "notes", context)},
                           {"back_url", context.url_for("school_class_detail",
                                                        {{"school_class_id", school_class.id}})}});
}

}  // namespace pennrix::pages::setup
