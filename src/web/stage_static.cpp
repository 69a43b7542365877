#include "web/context.h"
#include "web/files/static_files.h"
#include "web/stages.h"

namespace pennrix::web {

namespace {

bool is_relative_url(std::string_view url) {
    return !url.starts_with('/') && !url.starts_with("http://") && !url.starts_with("https://");
}

// The URL as the program sees its paths: the reverse proxy strips the script-name prefix
// before a request arrives, so a URL that carries it is compared without it.
std::string without_script_name(std::string url, const config::Settings& settings) {
    if (is_relative_url(url))
        return "/" + url;
    const auto& prefix = settings.script_name;
    if (prefix && url.starts_with(*prefix) && url.size() > prefix->size() &&
        url[prefix->size()] == '/') {
        return url.substr(prefix->size());
    }
    return url;
}

}  // namespace

std::string static_prefix(const config::Settings& settings) {
    return without_script_name(settings.static_url, settings);
}

std::string media_prefix(const config::Settings& settings) {
    std::string prefix = without_script_name(settings.media_url, settings);
    auto first = prefix.find_first_not_of('/');
    return first == std::string::npos ? std::string() : prefix.substr(first);
}

StaticFilesStage::StaticFilesStage(const config::Settings& settings)
    : m_settings(settings), m_prefix(static_prefix(settings)) {}

Response StaticFilesStage::handle(RequestContext& context, const Next& next) {
    const std::string& path = context.request().path;
    if (m_prefix.empty() || !path.starts_with(m_prefix))
        return next(context);
    // Debug mode serves the program's sources as they are edited, without collecting them.
    auto root = m_settings.debug ? m_settings.program_dir / "static" : m_settings.static_root;
    auto relative = std::string_view(path).substr(m_prefix.size());
    if (auto response = serve_static_file(context.request(), root, relative, m_settings.debug)) {
        return std::move(*response);
    }
    return next(context);
}

}  // namespace pennrix::web
