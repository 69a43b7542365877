// Deleting a student.
#include "pages/manage/delete_flow.h"
#include "pages/manage/manage_links.h"
#include "pages/manage/manage_pages.h"
#include "pages/manage/record_deletion.h"
#include "records/student_repository.h"
#include "services/deletion/consequences.h"
#include "services/history/field_display.h"
#include "web/context.h"

namespace pennrix::pages::manage {

web::Response student_delete(web::RequestContext& context) {
    auto& db = context.db();
    auto student = records::StudentRepository(db).get(context.int_param("student_id"));
    // Read before anything is deleted, then used for both the page and the deletion entry.
    std::string place = services::change_context(db, student);
    DeletePage page;
    page.object_type = services::OBJECT_STUDENT;
    page.title = student.first_name + " " + student.last_name + " löschen";
    page.back_url = context.url_for("student_update", {{"student_id", student.id}});
    // The student's own page is gone after the deletion, so the way on leads to the class.
    page.target_url = class_url(context, student.school_class_id);
    page.consequences = services::student_consequences(db, student.id);
    page.context = place;
    // The escapes are the German quotation marks and an en dash. The hint offers an alternative
    // that keeps the grades.
    page.hint =
        "Tipp: Wer die Klasse verlassen hat, kann auch auf "
        "\u201einaktiv\u201c gesetzt "
        "werden \u2013 dann bleiben die Noten erhalten.";
    page.text_form = records::text_form(student);
    // The student is copied into the function, which first writes the entry with this place and
    // then removes the row.
    page.log_and_remove =
        log_and_remove<records::StudentRepository>(student, services::OBJECT_STUDENT, place);
    return delete_view(context, page);
}

}  // namespace pennrix::pages::manage
