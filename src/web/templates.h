// Mustache page templates: lookup in the template folders, parsing once per thread, rendering.
#pragma once

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace pennrix::web {

// A template that is missing or does not parse: a fault of the program, answered with 500.
class TemplateError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class TemplateEngine {
  public:
    // Folders searched in order for a name such as "grades/form.html".
    explicit TemplateEngine(std::vector<std::filesystem::path> folders);

    // Renders with the view model; every text value is HTML-escaped unless the template asks
    // for it raw ({{{...}}}). `csrf_token`, when given, is called only if the template uses
    // {{csrf_token}}, so that only pages with a form hand out a token.
    std::string render(std::string_view name, const nlohmann::ordered_json& view,
                       const std::function<std::string()>& csrf_token = {}) const;

    std::filesystem::path find(std::string_view name) const;

  private:
    std::vector<std::filesystem::path> m_folders;
};

// The program's template folders: "<program_dir>/templates", then the source tree's.
std::vector<std::filesystem::path> default_template_folders(
    const std::filesystem::path& program_dir);

}  // namespace pennrix::web
