#include "services/default_template.h"

#include "records/grade_scale_template_repository.h"

namespace pennrix::services {

std::optional<records::GradeScaleTemplate> default_template(db::Connection& db) {
    for (auto& scale : records::GradeScaleTemplateRepository(db).list()) {
        if (scale.is_default)
            return scale;
    }
    return std::nullopt;
}

}  // namespace pennrix::services
