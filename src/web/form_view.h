// A form as template values: its HTML (with the form token) and whether it uploads files.
#pragma once

#include <nlohmann/json_fwd.hpp>

namespace pennrix::web {

class Form;
class RequestContext;

// {"html": ..., "multipart": ..., "has_errors": ...}; asks the context for the form token, so
// the token cookie is set with the page.
nlohmann::ordered_json form_view(const Form& form, RequestContext& context);

}  // namespace pennrix::web
