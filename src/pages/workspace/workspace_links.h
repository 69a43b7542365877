// Links into the class workspace from the pages of one subject.
#pragma once

#include <string>

#include "records/school_structure.h"
#include "web/url.h"

namespace pennrix::web {
class RequestContext;
}

namespace pennrix::pages::workspace {

// The workspace of the subject's class with the query given (which should start with fach); the
// dashboard for a subject without a class, which has no workspace.
std::string subject_workspace_url(const web::RequestContext& context,
                                  const records::ClassGroup& group, const web::UrlArgs& query);

}  // namespace pennrix::pages::workspace
