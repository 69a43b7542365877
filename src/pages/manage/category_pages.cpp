// Changing a category's weight or scale template, and deleting it.
#include "core/errors.h"
#include "core/number_format.h"
#include "pages/manage/category_page.h"
#include "pages/manage/delete_flow.h"
#include "pages/manage/manage_links.h"
#include "pages/manage/manage_pages.h"
#include "pages/manage/record_deletion.h"
#include "records/class_group_repository.h"
#include "records/grade_category_repository.h"
#include "records/grade_scale_template_repository.h"
#include "services/deletion/consequences.h"
#include "services/history/field_display.h"
#include "web/context.h"

namespace pennrix::pages::manage {

namespace {

web::Form weight_form(const records::GradeCategory& category) {
    web::Form form;
    form.add_decimal("weight", std::string(records::GradeCategory::info().field_label("weight")), 5,
                     2)
        .min(*core::Decimal::parse("0.01"))
        .initial(core::format_decimal_de(category.weight));
    return form;
}

web::Form scale_template_form(db::Connection& db, const records::GradeCategory& category) {
    std::vector<web::Choice> choices = {{"", "---------"}};
    for (const auto& scale : records::GradeScaleTemplateRepository(db).list())
        choices.push_back({std::to_string(scale.id), scale.name});
    web::Form form;
    form.add_choice("grade_scale_template",
                    std::string(records::GradeCategory::info().field_label("grade_scale_template")),
                    std::move(choices))
        .optional()
        .initial(category.grade_scale_template_id
                     ? std::to_string(*category.grade_scale_template_id)
                     : std::string());
    return form;
}

}  // namespace

// The id in the path decides the category, and the category decides its subject. The place is
// worked out before the return moves both records out; it stays empty for a subject without class.
CategoryInSubject load_category(web::RequestContext& context) {
    auto& db = context.db();
    auto category = records::GradeCategoryRepository(db).get(context.int_param("category_id"));
    auto group = records::ClassGroupRepository(db).get(category.class_group_id);
    std::string place = group.school_class_id ? services::change_context(db, category) : "";
    return {std::move(category), std::move(group), std::move(place)};
}

void save_category(db::Connection& db, records::GradeCategory& category) {
    records::GradeCategoryRepository(db).save(category);
}

// Sets what the three edits have in common but not `save`: the caller must add it before
// edit_view, which calls it without testing for an empty function. `extra_checks` and `after_save`
// may stay unset, as edit_view tests those.
EditPage<records::GradeCategory> category_page(web::RequestContext& context,
                                               const CategoryInSubject& loaded, web::Form form,
                                               std::string title) {
    // One URL serves as way back and as target after saving. It is the dashboard when the subject
    // has no class.
    auto target = categories_url(context, loaded.group);
    EditPage<records::GradeCategory> page;
    page.record = loaded.category;
    page.form = std::move(form);
    page.tracked_fields = services::CATEGORY_FIELDS;
    page.object_type = services::OBJECT_CATEGORY;
    page.title = std::move(title);
    page.context = loaded.context;
    page.back_url = target;
    // The saved record is ignored, since these edits leave the category in its subject. The URL is
    // captured by value because the local variable is gone when edit_view calls this.
    page.target = [target](const records::GradeCategory&) { return target; };
    page.delete_url = context.url_for("category_delete", {{"category_id", loaded.category.id}});
    return page;
}

web::Response category_weight_update(web::RequestContext& context) {
    auto loaded = load_category(context);
    auto page = category_page(context, loaded, weight_form(loaded.category),
                              "Gewichtung ändern: " + loaded.category.name);
    page.save = [](db::Connection& db, const web::Form& form, records::GradeCategory& record) {
        record.weight = *form.decimal("weight");
        save_category(db, record);
    };
    return edit_view(context, page);
}

web::Response category_scale_template_update(web::RequestContext& context) {
    auto loaded = load_category(context);
    // Only points categories have a scale.
    if (loaded.category.entry_type != records::EntryType::POINTS)
        throw core::NotFound();
    auto page = category_page(context, loaded, scale_template_form(context.db(), loaded.category),
                              "Notenschlüssel für " + loaded.category.name);
    page.save = [](db::Connection& db, const web::Form& form, records::GradeCategory& record) {
        auto chosen = form.text("grade_scale_template");
        record.grade_scale_template_id =
            chosen.empty() ? std::nullopt : std::optional<std::int64_t>(std::stoll(chosen));
        save_category(db, record);
    };
    return edit_view(context, page);
}

// Cancelling leads back to the category's edit page, but after the deletion that page has no
// record any more, so the target is the categories section of the subject.
web::Response category_delete(web::RequestContext& context) {
    auto loaded = load_category(context);
    const auto& category = loaded.category;
    DeletePage page;
    page.object_type = services::OBJECT_CATEGORY;
    page.title = "Kategorie " + category.name + " löschen";
    page.back_url = context.url_for("category_update", {{"category_id", category.id}});
    page.target_url = categories_url(context, loaded.group);
    page.consequences = services::category_consequences(context.db(), category.id);
    page.context = loaded.context;
    page.hint =
        "Tipp: Eine Kategorie lässt sich auch deaktivieren \u2013 dann "
        "bleiben ihre "
        "Noten erhalten.";
    // Taken while the record exists; the success message uses it after the deletion.
    page.text_form = records::text_form(category);
    page.log_and_remove = log_and_remove<records::GradeCategoryRepository>(
        category, services::OBJECT_CATEGORY, loaded.context);
    return delete_view(context, page);
}

}  // namespace pennrix::pages::manage
