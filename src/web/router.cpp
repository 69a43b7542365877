#include "web/router.h"

#include <charconv>
#include <stdexcept>

namespace pennrix::web {

namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

bool is_slug_char(char c) {
    return is_digit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' || c == '_';
}

// The length of the run of parameter characters at the start of `rest`.
std::size_t param_run(ParamType type, std::string_view rest) {
    // A path parameter takes everything left, slashes included, and may be empty.
    if (type == ParamType::Path)
        return rest.size();
    std::size_t length = 0;
    // The run is greedy and match() never goes back, so the literal after a slug must start with a
    // character outside the slug set: in "/<slug:a>-x" the slug would swallow the "-x".
    auto fits = type == ParamType::Int ? is_digit : is_slug_char;
    while (length < rest.size() && fits(rest[length]))
        ++length;
    return length;
}

std::optional<std::int64_t> parse_int64(std::string_view digits) {
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // from_chars reports overflow through error and stops at the first foreign character, so both
    // checks are needed to accept only a whole number that fits. Empty input fails as well.
    if (error != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return value;
}

ParamType param_type(std::string_view type, const std::string& pattern) {
    if (type == "int")
        return ParamType::Int;
    if (type == "slug")
        return ParamType::Slug;
    if (type == "path")
        return ParamType::Path;
    throw std::invalid_argument("Unbekannter Parametertyp in " + pattern);
}

// Cuts "/klassen/<int:id>/" into the literal "/klassen/", the Int parameter "id" and the literal
// "/". The first "<" is at 9, so the literal is characters 0 to 8; with ":" at 13 and ">" at 16
// the name is characters 14 and 15, and reading goes on at 17.
std::vector<Route::Piece> parse_pattern(const std::string& pattern) {
    if (pattern.empty() || pattern.front() != '/') {
        throw std::invalid_argument("Muster muss mit / beginnen: " + pattern);
    }
    std::vector<Route::Piece> pieces;
    std::size_t position = 0;
    while (position < pattern.size()) {
        auto open = pattern.find('<', position);
        // Text stands before the next "<", or no "<" is left: store it as a literal and come back
        // with position on the "<" or at the end.
        if (open != position) {
            auto end = open == std::string::npos ? pattern.size() : open;
            pieces.push_back({false, pattern.substr(position, end - position)});
            position = end;
            continue;
        }
        auto close = pattern.find('>', open);
        auto colon = pattern.find(':', open);
        // The colon must lie inside this parameter; one found beyond the ">" belongs to later
        // text. The last test refuses an empty name, as in "<int:>".
        if (close == std::string::npos || colon == std::string::npos || colon > close ||
            colon + 1 == close) {
            throw std::invalid_argument("Ungültiger Parameter in " + pattern);
        }
        auto type =
            param_type(std::string_view(pattern).substr(open + 1, colon - open - 1), pattern);
        // With nothing between them, the greedy first parameter would leave no clear start for the
        // second.
        if (!pieces.empty() && pieces.back().is_param) {
            throw std::invalid_argument("Zwei Parameter ohne Trenner in " + pattern);
        }
        pieces.push_back({true, pattern.substr(colon + 1, close - colon - 1), type});
        position = close + 1;
        // A path parameter consumes the rest of the path, so a piece after it could never match.
        if (type == ParamType::Path && position != pattern.size()) {
            throw std::invalid_argument("path-Parameter nur am Ende: " + pattern);
        }
    }
    return pieces;
}

const std::string* find_arg(const UrlArgs& args, const std::string& name) {
    for (const auto& [key, value] : args) {
        if (key == name)
            return &value.text;
    }
    return nullptr;
}

// Applies the tests of match() to an argument, so that a built URL leads back to its route. For
// Int this includes the 64-bit range.
bool valid_value(ParamType type, const std::string& value) {
    switch (type) {
        case ParamType::Int:
            return !value.empty() && param_run(type, value) == value.size() &&
                   parse_int64(value).has_value();
        case ParamType::Slug:
            return !value.empty() && param_run(type, value) == value.size();
        case ParamType::Path:
            return true;
    }
    return false;
}

}  // namespace

// Appends without looking for the name; when a name comes twice with the same type, the getters
// return the first value.
void RouteParams::set(std::string name, std::variant<std::int64_t, std::string> value) {
    m_values.emplace_back(std::move(name), std::move(value));
}

std::int64_t RouteParams::get_int(std::string_view name) const {
    for (const auto& [key, value] : m_values) {
        // The stored type has to fit as well: asking for a slug parameter as an integer throws
        // just like an unknown name.
        if (key == name && std::holds_alternative<std::int64_t>(value)) {
            return std::get<std::int64_t>(value);
        }
    }
    throw std::out_of_range("Kein ganzzahliger Pfadparameter " + std::string(name));
}

const std::string& RouteParams::get_text(std::string_view name) const {
    for (const auto& [key, value] : m_values) {
        if (key == name && std::holds_alternative<std::string>(value)) {
            return std::get<std::string>(value);
        }
    }
    throw std::out_of_range("Kein Text-Pfadparameter " + std::string(name));
}

bool RouteParams::contains(std::string_view name) const {
    for (const auto& entry : m_values) {
        if (entry.first == name)
            return true;
    }
    return false;
}

Route::Route(std::string name, std::string pattern, MethodRule method, RouteHandler handler,
             DataAccess access)
    : m_name(std::move(name)),
      m_pattern(std::move(pattern)),
      m_method(method),
      m_handler(std::move(handler)),
      m_access(access),
      m_pieces(parse_pattern(m_pattern)) {}

// Eats the path from the front, piece by piece, and succeeds only when nothing is left. For
// "/klassen/3/" the literal "/klassen/" goes first, then "3" is stored as the integer 3, then "/"
// empties the view.
std::optional<RouteParams> Route::match(std::string_view path) const {
    RouteParams params;
    for (const auto& piece : m_pieces) {
        if (!piece.is_param) {
            // substr shortens itself to what is left, so a path that ends too early simply
            // compares unequal.
            if (path.substr(0, piece.text.size()) != piece.text)
                return std::nullopt;
            path.remove_prefix(piece.text.size());
            continue;
        }
        auto length = param_run(piece.type, path);
        if (length == 0 && piece.type != ParamType::Path)
            return std::nullopt;
        auto value = path.substr(0, length);
        path.remove_prefix(length);
        if (piece.type != ParamType::Int) {
            params.set(piece.text, std::string(value));
            continue;
        }
        auto number = parse_int64(value);
        if (!number)
            return std::nullopt;  // more digits than 64 bits hold: no such record
        params.set(piece.text, *number);
    }
    // Left-over text is a mismatch, so "/klassen/3/x" does not reach a route that ends in "3/".
    if (!path.empty())
        return std::nullopt;
    return params;
}

std::string Route::build_path(const UrlArgs& params) const {
    std::string path;
    std::size_t used = 0;
    for (const auto& piece : m_pieces) {
        if (!piece.is_param) {
            path += piece.text;
            continue;
        }
        const std::string* value = find_arg(params, piece.text);
        // Values are checked before they are encoded, so an empty or ill-formed one throws instead
        // of giving a URL that no route accepts.
        if (value == nullptr || !valid_value(piece.type, *value)) {
            throw std::invalid_argument("Parameter " + piece.text + " fehlt oder passt nicht zu " +
                                        m_name);
        }
        path += percent_encode(*value, piece.type == ParamType::Path);
        ++used;
    }
    // Each parameter found one argument, so a different count means an unknown or repeated name
    // among the arguments. A pattern that uses one name twice fails here too, with 2 used against
    // 1 given.
    if (used != params.size()) {
        throw std::invalid_argument("Überzählige Parameter für " + m_name);
    }
    return path;
}

Router::Router(std::optional<std::string> script_name)
    : m_prefix(std::move(script_name).value_or("")) {}

void Router::add(std::string name, std::string pattern, MethodRule method, RouteHandler handler,
                 DataAccess access) {
    for (const auto& route : m_routes) {
        if (route.name() == name)
            throw std::invalid_argument("Route doppelt: " + name);
    }
    m_routes.emplace_back(std::move(name), std::move(pattern), method, std::move(handler), access);
}

std::optional<RouteMatch> Router::match(std::string_view path) const {
    for (const auto& route : m_routes) {
        // The match points at the router's own route, so it must not outlive the router. The
        // prefix is not stripped here; the path has to arrive without it.
        if (auto params = route.match(path))
            return RouteMatch{&route, std::move(*params)};
    }
    return std::nullopt;
}

std::string Router::url_for(std::string_view name, const UrlArgs& params,
                            const UrlArgs& query) const {
    for (const auto& route : m_routes) {
        if (route.name() != name)
            continue;
        // Only built URLs get the prefix, in front of the finished path.
        std::string url = with_prefix(route.build_path(params));
        if (!query.empty())
            url += "?" + build_query(query);
        return url;
    }
    throw std::invalid_argument("Unbekannte Route: " + std::string(name));
}

bool Router::contains(std::string_view name) const {
    for (const auto& route : m_routes) {
        if (route.name() == name)
            return true;
    }
    return false;
}

std::string Router::with_prefix(std::string_view path) const {
    // Plain joining: patterns start with "/", so a prefix ending in "/" would give a double slash.
    return m_prefix + std::string(path);
}

}  // namespace pennrix::web
