/*
 * Packs a form's rendered HTML and two flags into a JSON object that keeps its keys in order.
 */
#include "web/form_view.h"

#include <nlohmann/json.hpp>

#include "web/context.h"
#include "web/form.h"

namespace pennrix::web {

nlohmann::ordered_json form_view(const Form& form, RequestContext& context) {
    return {{"html", form.render(context.csrf_token())},
            {"multipart", form.is_multipart()},
            {"has_errors", form.has_errors()}};
}

}  // namespace pennrix::web
