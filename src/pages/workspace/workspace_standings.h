// The standings of the class workspace as template values.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include "pages/workspace/workspace_view.h"

namespace pennrix::web {
class RequestContext;
}

namespace pennrix::pages::workspace {

// Per student: category averages, standings with their band, midyear and year grade.
nlohmann::ordered_json matrix_rows_json(const WorkspaceView& view,
                                        const web::RequestContext& context);
// The column heads of the matrix: every category with its weight.
nlohmann::ordered_json matrix_categories_json(const WorkspaceView& view);
// Per student: midyear and year standing and the two grade choices.
nlohmann::ordered_json student_rows_json(const WorkspaceView& view);

}  // namespace pennrix::pages::workspace
