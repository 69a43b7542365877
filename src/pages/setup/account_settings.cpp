#include <nlohmann/json.hpp>

#include "pages/maintenance/maintenance_pages.h"
#include "pages/setup/setup_pages.h"
#include "records/school_profile_repository.h"
#include "web/context.h"
#include "web/flash.h"
#include "web/form.h"
#include "web/form_view.h"

namespace pennrix::pages::setup {

namespace {

// All three fields are optional, so a name can be cleared by posting it empty.
web::Form school_profile_form(const records::SchoolProfile& profile) {
    const auto& info = records::SchoolProfile::info();
    web::Form form;
    form.add_text("teacher_first_name", std::string(info.field_label("teacher_first_name")), 80)
        .optional()
        .initial(profile.teacher_first_name);
    form.add_text("teacher_last_name", std::string(info.field_label("teacher_last_name")), 80)
        .optional()
        .initial(profile.teacher_last_name);
    form.add_text("school_name", std::string(info.field_label("school_name")), 160)
        .optional()
        .initial(profile.school_name);
    return form;
}

}  // namespace

web::Response account_settings(web::RequestContext& context) {
    records::SchoolProfileRepository profiles(context.db());
    records::SchoolProfile profile = profiles.load();
    web::Form form = school_profile_form(profile);
    if (context.request().method == "POST") {
        form.bind(context.request());
        if (form.is_valid()) {
            profile.teacher_first_name = form.text("teacher_first_name");
            profile.teacher_last_name = form.text("teacher_last_name");
            profile.school_name = form.text("school_name");
            profiles.save(profile);
            context.messages().success("Einstellungen gespeichert.");
            return context.redirect("account_settings");
        }
    }
    return context.render("grades/account_settings.html",
                          {{"title", "Einstellungen"},
                           {"form", web::form_view(form, context)},
                           {"backup_settings", backup_settings_values(context)}});
}

}  // namespace pennrix::pages::setup
