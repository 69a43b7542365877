// The page "Wie kommt die Note zustande?": one student's standing in one subject written out.
#pragma once

#include <optional>
#include <string>

#include "records/choices.h"
#include "web/context.h"
#include "web/response.h"

namespace pennrix::pages {

// The term view of a "halbjahr" query value: "1" and "2" a term, anything else both terms.
std::optional<records::Term> term_view_of(std::string_view halbjahr);

// "standing_explanation": the categories with their results and weights, the category averages
// and the standing as a weighted mean. A subject not of the student's class answers 404.
web::Response standing_explanation(web::RequestContext& context);

}  // namespace pennrix::pages
