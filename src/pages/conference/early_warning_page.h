// The Frühwarnung page of a class: the students negative (or borderline) in a subject's current
// term, the letter's wording, and the letters as one PDF, each recorded as an observation.
#pragma once

#include "web/context.h"
#include "web/response.h"
#include "web/router.h"

namespace pennrix::pages {

// "class_early_warning": GET lists the letters to write (query "schueler" narrows the list to one
// student of the class, "grenzfall" 1 adds the borderline standings); POST with the chosen
// letters ("brief" = "<student id>-<subject id>") answers with their PDF and records one
// observation per letter. Chosen letters that are not among those listed are ignored.
web::Response class_early_warning(web::RequestContext& context);

void add_early_warning_routes(web::Router& router);

}  // namespace pennrix::pages
