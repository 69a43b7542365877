// The student pages of a class: creating a student, the student page, and the two imports.
#pragma once

#include "web/context.h"
#include "web/response.h"
#include "web/router.h"

namespace pennrix::pages {

// "student_create": StudentForm for a new student of the class, then back to the workspace.
web::Response student_create(web::RequestContext& context);
// "student_detail": everything about one student; adds observations and saves subject notes.
web::Response student_detail(web::RequestContext& context);
// "student_import": a class list as CSV creates students or completes their e-mail and id.
web::Response student_import(web::RequestContext& context);
// "student_photo_import": image files assigned to the class's students by their file names.
web::Response student_photo_import(web::RequestContext& context);

// Registers the four routes above.
void add_student_routes(web::Router& router);

}  // namespace pennrix::pages
