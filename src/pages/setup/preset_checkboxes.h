// The "Kategorien anlegen" checkboxes of the class and subject forms.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace pennrix::web {
class Form;
class RequestContext;
struct Request;
}  // namespace pennrix::web

namespace pennrix::pages::setup {

// The ticked preset keys: all of them on a first showing, the posted ones after a POST.
std::vector<std::string> ticked_presets(const web::Request& request);

// The form as template values (like web::form_view) with the preset checkboxes drawn right
// before the field `before`.
nlohmann::ordered_json form_view_with_presets(const web::Form& form,
                                              const std::vector<std::string>& ticked,
                                              const std::string& before,
                                              web::RequestContext& context);

}  // namespace pennrix::pages::setup
