// Template values of the records the student pages show.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <string>

#include "records/school_structure.h"
#include "web/context.h"

namespace pennrix::pages {

// {id, name, workspace_url}
nlohmann::ordered_json school_class_view(web::RequestContext& context,
                                         const records::SchoolClass& school_class);

// {id, first_name, last_name, full_name ("Kern, Eva"), external_id, email, notes, is_active,
//  photo_url (empty without photo), url}
nlohmann::ordered_json student_view(web::RequestContext& context, const records::Student& student);

// The teacher's name as entered ("Eva Kern"), or empty: letters and the parent view never sign
// with a made-up name.
std::string teacher_name(const records::SchoolProfile& profile);

}  // namespace pennrix::pages
