#include <nlohmann/json.hpp>

#include "pages/students/student_forms.h"
#include "pages/students/student_pages.h"
#include "pages/students/student_photo.h"
#include "records/school_class_repository.h"
#include "records/student_repository.h"
#include "web/form_view.h"

namespace pennrix::pages {

namespace {

bool name_taken(db::Connection& db, std::int64_t class_id, const records::Student& student) {
    for (const auto& existing : records::StudentRepository(db).list_by_class(class_id)) {
        if (existing.first_name == student.first_name && existing.last_name == student.last_name)
            return true;
    }
    return false;
}

void report_name_taken(web::Form& form) {
    form.add_error("", web::unique_together_message("Schüler", {"Klasse", "Vorname", "Nachname"}));
}

// Stores the student with the uploaded photo, if any; false when the class got a student of
// this name in the meantime (nothing is stored then).
bool create_student(web::RequestContext& context, const web::Form& form,
                    records::Student& student) {
    const web::UploadedFile* photo = form.upload("photo");  // none in demo mode
    // Stored first because the save writes the resulting photo value along with the record.
    if (photo != nullptr)
        student.photo = store_student_photo(context.settings(), student, *photo);
    try {
        records::StudentRepository(context.db()).save(student);
    } catch (...) {
        // The file is removed on either outcome below, as no saved record uses it.
        if (photo != nullptr)
            discard_student_photo(context.settings(), student.photo);
        // Looking again tells the causes apart: if the name is there now, another request was
        // faster and the user gets a form error; any other failure is passed on.
        if (name_taken(context.db(), *student.school_class_id, student))
            return false;
        throw;
    }
    return true;
}

}  // namespace

web::Response student_create(web::RequestContext& context) {
    const auto school_class =
        records::SchoolClassRepository(context.db()).get(context.int_param("school_class_id"));
    web::Form form = student_form(context.settings());
    if (context.request().method == "POST") {
        form.bind(context.request());
        if (form.is_valid()) {
            records::Student student;
            student.school_class_id = school_class.id;
            apply_student_form(form, student);
            if (name_taken(context.db(), school_class.id, student) ||
                !create_student(context, form, student)) {
                report_name_taken(form);
            } else {
                return context.redirect("school_class_detail",
                                        {{"school_class_id", school_class.id}});
            }
        }
    }
    const std::string back_url =
        context.url_for("school_class_detail", {{"school_class_id", school_class.id}});
    return context.render("grades/form.html", {{"title", "Schüler anlegen"},
                                               {"intro", "Klasse " + school_class.name},
                                               {"form", web::form_view(form, context)},
                                               {"back_url", back_url},
                                               {"has_files", form.is_multipart()}});
}

}  // namespace pennrix::pages
