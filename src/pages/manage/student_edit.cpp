// Editing a student, photo included.
#include <algorithm>

#include "pages/manage/edit_flow.h"
#include "pages/manage/manage_links.h"
#include "pages/manage/manage_pages.h"
#include "pages/students/student_forms.h"
#include "pages/students/student_photo.h"
#include "records/student_repository.h"
#include "services/history/field_display.h"

namespace pennrix::pages::manage {

namespace {

// The form does not cover the rule that no two students of a class share first
// and last name.
void check_unique_name(db::Connection& db, web::Form& form, const records::Student& student) {
    if (!student.school_class_id)
        return;
    auto classmates = records::StudentRepository(db).list_by_class(*student.school_class_id);
    bool taken =
        std::any_of(classmates.begin(), classmates.end(), [&](const records::Student& other) {
            return other.id != student.id && other.first_name == form.text("first_name") &&
                   other.last_name == form.text("last_name");
        });
    if (taken)
        form.add_error("",
                       "In dieser Klasse gibt es schon einen Schüler mit diesem Vor- und "
                       "Nachnamen.");
}

}  // namespace

web::Response student_update(web::RequestContext& context) {
    auto& db = context.db();
    auto student = records::StudentRepository(db).get(context.int_param("student_id"));
    auto detail = student_url(context, student);
    const auto& settings = context.settings();
    EditPage<records::Student> page;
    page.record = student;
    page.form = student_form(settings, student);
    page.tracked_fields = services::STUDENT_FIELDS;
    page.object_type = services::OBJECT_STUDENT;
    page.title = "Schüler bearbeiten";
    page.context = services::change_context(db, student);
    page.back_url = detail;
    page.target = [detail](const records::Student&) { return detail; };
    page.delete_url = context.url_for("student_delete", {{"student_id", student.id}});
    page.has_files = true;
    page.extra_checks = [&db](web::Form& form, const records::Student& record) {
        check_unique_name(db, form, record);
    };
    page.save = [&settings](db::Connection& db, const web::Form& form, records::Student& record) {
        apply_student_form(form, record);
        const auto* upload = form.upload("photo");
        std::string stored_photo;
        if (upload != nullptr) {
            stored_photo = store_student_photo(settings, record, *upload);
            record.photo = stored_photo;
        }
        try {
            records::StudentRepository(db).save(record);
        } catch (...) {
            if (!stored_photo.empty())
                discard_student_photo(settings, stored_photo);
            throw;
        }
    };
    return edit_view(context, page);
}

}  // namespace pennrix::pages::manage
