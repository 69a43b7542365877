// Links of the edit and delete pages into the class workspace.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "records/grading.h"
#include "records/school_structure.h"
#include "web/url.h"

namespace pennrix::web {
class RequestContext;
}

namespace pennrix::pages::manage {

// The class workspace with "fach=<subject id>" first when a subject is given, then `query`;
// the dashboard for a record without class, which has no workspace.
std::string class_url(const web::RequestContext& context,
                      std::optional<std::int64_t> school_class_id,
                      std::optional<std::int64_t> subject_id = std::nullopt,
                      const web::UrlArgs& query = {});
// The workspace of the subject's class on the subject, then `query`.
std::string subject_url(const web::RequestContext& context, const records::ClassGroup& group,
                        const web::UrlArgs& query = {});
// The student's page; the student's class while the program has no student page.
std::string student_url(const web::RequestContext& context, const records::Student& student);
// The categories section of the subject.
std::string categories_url(const web::RequestContext& context, const records::ClassGroup& group);

}  // namespace pennrix::pages::manage
