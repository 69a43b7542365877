// Editing (moving, renaming) and deleting a class.
#include <algorithm>

#include "pages/manage/delete_flow.h"
#include "pages/manage/edit_flow.h"
#include "pages/manage/manage_links.h"
#include "pages/manage/manage_pages.h"
#include "pages/manage/record_deletion.h"
#include "records/class_group_repository.h"
#include "records/school_class_repository.h"
#include "records/school_year_repository.h"
#include "services/deletion/consequences.h"
#include "services/history/field_display.h"

namespace pennrix::pages::manage {

namespace {

// SchoolClassEditForm: school year (newest start first), name, notes.
web::Form school_class_edit_form(db::Connection& db, const records::SchoolClass& school_class) {
    const auto& info = records::SchoolClass::info();
    std::vector<web::Choice> years;
    for (const auto& year : records::SchoolYearRepository(db).list())
        years.push_back({std::to_string(year.id), year.name});
    web::Form form;
    form.add_choice("school_year", std::string(info.field_label("school_year")), std::move(years))
        .initial(std::to_string(school_class.school_year_id));
    form.add_text("name", std::string(info.field_label("name")), 80).initial(school_class.name);
    form.add_long_text("notes", std::string(info.field_label("notes")))
        .optional()
        .initial(school_class.notes);
    return form;
}

// The pair of year and name is unique, compared exactly.
void check_unique_class(db::Connection& db, web::Form& form,
                        const records::SchoolClass& school_class) {
    auto year_id = std::stoll(form.text("school_year"));
    auto others = records::SchoolClassRepository(db).list_by_year(year_id);
    bool taken = std::any_of(others.begin(), others.end(), [&](const records::SchoolClass& other) {
        return other.id != school_class.id && other.name == form.text("name");
    });
    if (taken) {
        const auto& info = records::SchoolClass::info();
        form.add_error("", web::unique_together_message(
                               info.label, {std::string(info.field_label("school_year")),
                                            std::string(info.field_label("name"))}));
    }
}

}  // namespace

web::Response school_class_update(web::RequestContext& context) {
    auto& db = context.db();
    auto school_class =
        records::SchoolClassRepository(db).get(context.int_param("school_class_id"));
    EditPage<records::SchoolClass> page;
    page.record = school_class;
    page.form = school_class_edit_form(db, school_class);
    page.tracked_fields = services::SCHOOL_CLASS_FIELDS;
    page.object_type = services::OBJECT_SCHOOL_CLASS;
    page.title = "Klasse bearbeiten: " + school_class.name;
    page.context = services::change_context(db, school_class);
    page.back_url = class_url(context, school_class.id);
    page.target = [&context](const records::SchoolClass& saved) {
        return class_url(context, saved.id);
    };
    page.delete_url =
        context.url_for("school_class_delete", {{"school_class_id", school_class.id}});
    page.extra_checks = [&db](web::Form& form, const records::SchoolClass& record) {
        check_unique_class(db, form, record);
    };
    page.save = [](db::Connection& db, const web::Form& form, records::SchoolClass& record) {
        record.school_year_id = std::stoll(form.text("school_year"));
        record.name = form.text("name");
        record.notes = form.text("notes");
        records::SchoolClassRepository(db).save(record);
    };
    // The subjects carry copies of the class's year and name.
    page.after_save = [](db::Connection& db, const records::SchoolClass& saved) {
        records::ClassGroupRepository(db).follow_class(saved.id);
    };
    return edit_view(context, page);
}

web::Response school_class_delete(web::RequestContext& context) {
    auto& db = context.db();
    auto school_class =
        records::SchoolClassRepository(db).get(context.int_param("school_class_id"));
    // Read while the class still exists; the page and the deletion entry share this one text.
    std::string year_context = services::change_context(db, school_class);
    DeletePage page;
    page.object_type = services::OBJECT_SCHOOL_CLASS;
    page.title = "Klasse " + school_class.name + " löschen";
    page.back_url = context.url_for("school_class_update", {{"school_class_id", school_class.id}});
    // The class has no page of its own once it is deleted, so the way on leads to the dashboard of
    // its year, while back_url leads to the edit page of the class that was kept.
    page.target_url =
        context.url_for("dashboard", {}, {{"schuljahr", school_class.school_year_id}});
    page.consequences = services::class_consequences(db, school_class.id);
    page.context = year_context;
    page.text_form = records::text_form(school_class);
    // The returned function holds its own copy of the class and writes the deletion entry before
    // it removes the row.
    page.log_and_remove = log_and_remove<records::SchoolClassRepository>(
        school_class, services::OBJECT_SCHOOL_CLASS, year_context);
    return delete_view(context, page);
}

}  // namespace pennrix::pages::manage
