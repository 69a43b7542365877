#include "pages/scale_templates/grade_scale_template_pages.h"

#include <nlohmann/json.hpp>

#include "core/number_format.h"
#include "db/connection.h"
#include "pages/manage/delete_flow.h"
#include "pages/manage/edit_flow.h"
#include "pages/manage/record_deletion.h"
#include "pages/scale_templates/grade_scale_template_form.h"
#include "records/grade_scale_template_repository.h"
#include "records/school_profile_repository.h"
#include "services/deletion/consequences.h"
#include "web/form_view.h"
#include "web/router.h"

namespace pennrix::pages::scale_templates {

namespace {

using nlohmann::ordered_json;

std::string percent(const core::Decimal& value) {
    return core::format_decimal_de_shortest(value) + " %";
}

// The point step shows its choice label; a stored step outside the known choices falls back to the
// plain number. A missing default maximum becomes empty text, so the key is present in each row.
ordered_json template_row(web::RequestContext& context, const records::GradeScaleTemplate& scale) {
    const auto* step = records::find_point_step(scale.point_step);
    return {
        {"id", scale.id},
        {"name", scale.name},
        {"thresholds",
         {percent(scale.threshold_1_percent), percent(scale.threshold_2_percent),
          percent(scale.threshold_3_percent), percent(scale.threshold_4_percent)}},
        {"point_step",
         step ? std::string(step->label) : core::format_decimal_de_shortest(scale.point_step)},
        {"default_max_points", scale.default_max_points
                                   ? core::format_decimal_de_shortest(*scale.default_max_points)
                                   : std::string()},
        {"is_default", scale.is_default},
        {"update_url", context.url_for("grade_scale_template_update", {{"template_id", scale.id}})},
        {"delete_url",
         context.url_for("grade_scale_template_delete", {{"template_id", scale.id}})}};
}

}  // namespace

web::Response grade_scale_template_list(web::RequestContext& context) {
    auto& db = context.db();
    // Starts as an explicit array, so that an empty list reaches the template as [] and not as
    // null.
    ordered_json rows = ordered_json::array();
    for (const auto& scale : records::GradeScaleTemplateRepository(db).list())
        rows.push_back(template_row(context, scale));
    // An empty school name is passed on as null, which lets the template tell "not set" from a
    // real name.
    auto profile = records::SchoolProfileRepository(db).load();
    return context.render(
        "grades/grade_scale_template_list.html",
        {{"title", "Notenschlüssel"},
         {"templates", rows},
         {"has_templates", !rows.empty()},
         {"school_profile",
          {{"school_name",
            profile.school_name.empty() ? ordered_json() : ordered_json(profile.school_name)}}},
         {"create_url", context.url_for("grade_scale_template_create")}});
}

// A GET and a rejected POST both end in the render at the bottom. After a rejected POST the bound
// form is drawn again, now carrying its errors.
web::Response grade_scale_template_create(web::RequestContext& context) {
    auto& db = context.db();
    // The fresh record supplies the defaults shown in the form and later receives the posted
    // values.
    records::GradeScaleTemplate scale;
    auto form = grade_scale_template_form(scale);
    auto list_url = context.url_for("grade_scale_template_list");
    if (manage::posts_form_data(context.request())) {
        form.bind(context.request());
        if (validate_grade_scale_template_form(form, db)) {
            apply_grade_scale_template_form(form, scale);
            // Saving and clearing the old default mark belong together: committing after both
            // keeps a state with two defaults from becoming permanent in between. The save must
            // come first, because keep_single_default tells the new template from the others by
            // scale.id; with the id still unset, the new template would count as another one and
            // lose its own mark.
            db::Transaction transaction(db);
            records::GradeScaleTemplateRepository(db).save(scale);
            keep_single_default(db, scale);
            transaction.commit();
            return web::Response::redirect(list_url);
        }
    }
    return context.render("grades/form.html", {{"form", web::form_view(form, context)},
                                               {"title", "Notenschlüsselvorlage anlegen"},
                                               {"back_url", list_url}});
}

web::Response grade_scale_template_update(web::RequestContext& context) {
    auto& db = context.db();
    auto scale = records::GradeScaleTemplateRepository(db).get(context.int_param("template_id"));
    auto list_url = context.url_for("grade_scale_template_list");
    manage::EditPage<records::GradeScaleTemplate> page;
    page.record = scale;
    page.form = grade_scale_template_form(scale);
    page.tracked_fields = services::TEMPLATE_FIELDS;
    page.object_type = services::OBJECT_GRADE_SCALE_TEMPLATE;
    page.title = "Notenschlüsselvorlage bearbeiten: " + scale.name;
    page.back_url = list_url;
    page.target = [list_url](const records::GradeScaleTemplate&) { return list_url; };
    page.delete_url = context.url_for("grade_scale_template_delete", {{"template_id", scale.id}});
    page.extra_checks = [&db](web::Form& form, const records::GradeScaleTemplate& record) {
        validate_grade_scale_template_form(form, db, record.id);
    };
    page.save = [](db::Connection& db, const web::Form& form, records::GradeScaleTemplate& record) {
        apply_grade_scale_template_form(form, record);
        records::GradeScaleTemplateRepository(db).save(record);
    };
    page.after_save = keep_single_default;
    return manage::edit_view(context, page);
}

// Collects what delete_view needs while the record still exists: its title, its consequences, its
// text form and the callback that logs and removes it. The way back leads to the edit page, but
// the target is the list, since the edit page of a removed template would have no record to load.
web::Response grade_scale_template_delete(web::RequestContext& context) {
    auto& db = context.db();
    auto scale = records::GradeScaleTemplateRepository(db).get(context.int_param("template_id"));
    manage::DeletePage page;
    page.object_type = services::OBJECT_GRADE_SCALE_TEMPLATE;
    page.title = "Notenschlüsselvorlage " + scale.name + " löschen";
    page.back_url = context.url_for("grade_scale_template_update", {{"template_id", scale.id}});
    page.target_url = context.url_for("grade_scale_template_list");
    page.consequences = services::template_consequences(db, scale.id);
    page.text_form = records::text_form(scale);
    page.log_and_remove = manage::log_and_remove<records::GradeScaleTemplateRepository>(
        scale, services::OBJECT_GRADE_SCALE_TEMPLATE, "");
    return manage::delete_view(context, page);
}

// The parameter name template_id must match the key used in int_param and url_for above. The path
// "neu" cannot be taken for a template id, because that segment accepts integers.
void add_grade_scale_template_routes(web::Router& router) {
    using web::MethodRule;
    router.add("grade_scale_template_list", "/notenschluessel/", MethodRule::Any,
               grade_scale_template_list);
    router.add("grade_scale_template_create", "/notenschluessel/neu/", MethodRule::GetShowsPostActs,
               grade_scale_template_create);
    router.add("grade_scale_template_update", "/notenschluessel/<int:template_id>/",
               MethodRule::GetShowsPostActs, grade_scale_template_update);
    router.add("grade_scale_template_delete", "/notenschluessel/<int:template_id>/loeschen/",
               MethodRule::GetShowsPostActs, grade_scale_template_delete);
}

}  // namespace pennrix::pages::scale_templates
