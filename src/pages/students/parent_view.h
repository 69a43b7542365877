// "Für das Elterngespräch": the student page as it can be shown to parents and printed on A4.
#pragma once

#include "web/context.h"
#include "web/response.h"

namespace pennrix::pages {

// "student_parent_view": per subject the standings, final grades, category averages, a small
// trend chart and the results; no forms, notes or observations unless "beobachtungen" is 1.
web::Response student_parent_view(web::RequestContext& context);

}  // namespace pennrix::pages
