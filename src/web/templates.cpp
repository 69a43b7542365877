#include "web/templates.h"

#include <map>
#include <memory>
#include <mutex>
#include <vector>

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

// Parsed templates waiting for their next render, shared by all threads: mustache's render()
// changes the object, so a render takes one for itself and gives it back. (Kept per thread,
// every connection thread held its own parsed copy of every page it had once shown.)
struct ParsedPool {
    std::filesystem::file_time_type modified;
    std::vector<std::unique_ptr<km::mustache>> idle;
};

// As many as renders run at once (the request workers).
constexpr std::size_t MAX_IDLE_PER_TEMPLATE = 4;

std::mutex g_pool_mutex;
std::map<std::filesystem::path, ParsedPool> g_pools;

// A parsed template of the file as it is now: one that waits, else parsed anew.
std::unique_ptr<km::mustache> take_parsed(const std::filesystem::path& path,
                                          std::filesystem::file_time_type modified) {
    {
        std::lock_guard lock(g_pool_mutex);
        auto& pool = g_pools[path];
        if (pool.modified == modified && !pool.idle.empty()) {
            auto parsed = std::move(pool.idle.back());
            pool.idle.pop_back();
            return parsed;
        }
    }
    auto parsed = std::make_unique<km::mustache>(read_template(path));
    if (!parsed->is_valid())
        throw TemplateError("Vorlage " + path.string() + ": " + parsed->error_message());
    return parsed;
}

void give_back(const std::filesystem::path& path, std::filesystem::file_time_type modified,
               std::unique_ptr<km::mustache> parsed) {
    std::lock_guard lock(g_pool_mutex);
    auto& pool = g_pools[path];
    if (pool.modified != modified)
        pool = {modified, {}};
    if (pool.idle.size() < MAX_IDLE_PER_TEMPLATE)
        pool.idle.push_back(std::move(parsed));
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
    const auto modified = std::filesystem::last_write_time(path);
    std::unique_ptr<km::mustache> page = take_parsed(path, modified);
    // A view that is no object (an empty "{}" argument is null) still gets the token.
    km::data data = view.is_object() ? to_mustache(view) : km::data{km::data::type::object};
    if (csrf_token) {
        data.set("csrf_token",
                 km::lambda{[&csrf_token](const std::string&) { return csrf_token(); }});
    }
    std::string html = page->render(data);
    // A failed render leaves the parsed object unusable: it is not given back.
    if (!page->is_valid())
        throw TemplateError("Vorlage " + std::string(name) + ": " + page->error_message());
    give_back(path, modified, std::move(page));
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
