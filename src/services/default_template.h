// The grade scale template that new points categories and assessments start with.
#pragma once

#include <optional>

#include "records/grading.h"

namespace pennrix::db {
class Connection;
}
namespace pennrix::services {

// Among the templates marked as default, the first by name; none when no template is marked.
std::optional<records::GradeScaleTemplate> default_template(db::Connection& db);

}  // namespace pennrix::services
