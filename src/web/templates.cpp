#include "web/templates.h"

#include <map>
#include <memory>

#include <kainjow/mustache.hpp>
#include <nlohmann/json.hpp>

#include "core/files.h"

namespace pennrix::web {

namespace km = kainjow::mustache;

namespace {

// mustache's set() and push_back() copy the whole subtree they are given (and its list copies
// every element when it grows), which made converting a large page's values cost more than
// building them. The containers live on the heap and are not const, so the converted values are
// moved into place through the library's const accessors instead.
void set_moved(km::data& object, const std::string& key, km::data value) {
    object.set(key, km::data{false});
    *const_cast<km::data*>(object.get(key)) = std::move(value);
}

km::basic_list<std::string>& list_of(km::data& list) {
    return const_cast<km::basic_list<std::string>&>(list.list_value());
}

km::data to_mustache(const nlohmann::ordered_json& value) {
    switch (value.type()) {
        case nlohmann::ordered_json::value_t::object: {
            km::data object{km::data::type::object};
            for (const auto& [key, item] : value.items())
                set_moved(object, key, to_mustache(item));
            return object;
        }
        case nlohmann::ordered_json::value_t::array: {
            km::data list{km::data::type::list};
            auto& items = list_of(list);
            items.reserve(value.size());
            for (const auto& item : value)
                items.push_back(to_mustache(item));
            return list;
        }
        case nlohmann::ordered_json::value_t::string: {
            // An empty text renders as nothing and counts as absent in a section, so
            // "{{#email}} · {{email}}{{/email}}" leaves no dangling separator.
            const auto& text = value.get_ref<const std::string&>();
            return text.empty() ? km::data{false} : km::data{text};
        }
        case nlohmann::ordered_json::value_t::boolean:
            return km::data{value.get<bool>()};
        case nlohmann::ordered_json::value_t::null:
        case nlohmann::ordered_json::value_t::discarded:
            return km::data{false};
        default:
            return km::data{value.dump()};
    }
}

std::string read_template(const std::filesystem::path& path) {
    auto text = core::read_file_bytes(path);
    if (!text)
        throw TemplateError("Vorlage nicht lesbar: " + path.string());
    return *text;
}

struct CachedTemplate {
    std::filesystem::file_time_type modified;
    std::shared_ptr<km::mustache> parsed;
};

// Parsed templates of this worker thread: mustache's render() changes the object, so threads
// never share one. A changed file is parsed anew.
std::map<std::filesystem::path, CachedTemplate>& template_cache() {
    thread_local std::map<std::filesystem::path, CachedTemplate> cache;
    return cache;
}

km::mustache& parsed_template(const std::filesystem::path& path) {
    auto& cache = template_cache();
    auto modified = std::filesystem::last_write_time(path);
    auto& entry = cache[path];
    if (!entry.parsed || entry.modified != modified) {
        auto parsed = std::make_shared<km::mustache>(read_template(path));
        if (!parsed->is_valid()) {
            cache.erase(path);
            throw TemplateError("Vorlage " + path.string() + ": " + parsed->error_message());
        }
        entry = {modified, std::move(parsed)};
    }
    return *entry.parsed;
}

bool is_safe_name(std::string_view name) {
    return !name.empty() && name.front() != '/' && name.find("..") == std::string_view::npos;
}

}  // namespace

TemplateEngine::TemplateEngine(std::vector<std::filesystem::path> folders)
    : m_folders(std::move(folders)) {}

std::filesystem::path TemplateEngine::find(std::string_view name) const {
    if (!is_safe_name(name))
        throw TemplateError("Ungültiger Vorlagenname: " + std::string(name));
    for (const auto& folder : m_folders) {
        auto candidate = folder / std::string(name);
        std::error_code error;
        if (std::filesystem::is_regular_file(candidate, error))
            return candidate;
    }
    throw TemplateError("Vorlage nicht gefunden: " + std::string(name));
}

std::string TemplateEngine::render(std::string_view name, const nlohmann::ordered_json& view,
                                   const std::function<std::string()>& csrf_token) const {
    auto path = find(name);
    km::mustache& page = parsed_template(path);
    // A view that is no object (an empty "{}" argument is null) still gets the token.
    km::data data = view.is_object() ? to_mustache(view) : km::data{km::data::type::object};
    if (csrf_token) {
        data.set("csrf_token",
                 km::lambda{[&csrf_token](const std::string&) { return csrf_token(); }});
    }
    std::string html = page.render(data);
    if (!page.is_valid()) {
        std::string message = page.error_message();
        template_cache().erase(path);  // the failed render leaves the parsed object unusable
        throw TemplateError("Vorlage " + std::string(name) + ": " + message);
    }
    return html;
}

std::vector<std::filesystem::path> default_template_folders(
    const std::filesystem::path& program_dir) {
    std::vector<std::filesystem::path> folders;
    if (!program_dir.empty())
        folders.push_back(program_dir / "templates");
#ifdef PENNRIX_SOURCE_DIR
    folders.emplace_back(std::filesystem::path(PENNRIX_SOURCE_DIR) / "templates");
#endif
    return folders;
}

}  // namespace pennrix::web
