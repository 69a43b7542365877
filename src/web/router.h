// The route table: named path patterns with typed parameters, matching and reverse lookup.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "web/response.h"
#include "web/url.h"

namespace pennrix::web {

class RequestContext;

enum class MethodRule {
    Any,               // the handler answers every method like GET
    GetShowsPostActs,  // the handler itself tells GET from POST
    PostOnly,          // every other method gets 405 with "Allow: POST"
};

// How a route's handler shares the data folder with other requests.
enum class DataAccess {
    Shared,     // reads and saves beside other requests
    Exclusive,  // replaces or fills the whole database (a restore, a data import): its POST waits
                // for the requests in flight and runs alone; the others wait for it
};

// Parameter kinds inside a pattern: "<int:name>" one or more digits (fits in 64 bits),
// "<slug:name>" one or more of A-Z a-z 0-9 - _, "<path:name>" the rest of the path (may be
// empty, may contain "/"; only as the last piece).
enum class ParamType { Int, Slug, Path };

// The parameters of a matched path, typed.
class RouteParams {
  public:
    void set(std::string name, std::variant<std::int64_t, std::string> value);
    // Throws std::out_of_range when the route has no such parameter of that type: a programming
    // mistake, not an input problem (the pattern guarantees the value).
    std::int64_t get_int(std::string_view name) const;
    const std::string& get_text(std::string_view name) const;
    bool contains(std::string_view name) const;

  private:
    std::vector<std::pair<std::string, std::variant<std::int64_t, std::string>>> m_values;
};

using RouteHandler = std::function<Response(RequestContext&)>;

class Route {
  public:
    struct Piece {
        bool is_param = false;
        std::string text;  // literal text or parameter name
        ParamType type = ParamType::Int;
    };

    Route(std::string name, std::string pattern, MethodRule method, RouteHandler handler,
          DataAccess access = DataAccess::Shared);

    const std::string& name() const { return m_name; }
    const std::string& pattern() const { return m_pattern; }
    MethodRule method() const { return m_method; }
    DataAccess data_access() const { return m_access; }
    const RouteHandler& handler() const { return m_handler; }
    const std::vector<Piece>& pieces() const { return m_pieces; }

    // The parameters when the pattern matches the whole path.
    std::optional<RouteParams> match(std::string_view path) const;
    // The path (without prefix) for the given parameters; throws std::invalid_argument for a
    // missing, surplus or malformed parameter.
    std::string build_path(const UrlArgs& params) const;

  private:
    std::string m_name;
    std::string m_pattern;
    MethodRule m_method;
    RouteHandler m_handler;
    DataAccess m_access;
    std::vector<Piece> m_pieces;
};

struct RouteMatch {
    const Route* route = nullptr;
    RouteParams params;
};

class Router {
  public:
    // `script_name` is the prefix that every generated URL carries ("/app"), none for "/".
    explicit Router(std::optional<std::string> script_name = std::nullopt);

    // Throws std::invalid_argument for a malformed pattern or a name given twice.
    void add(std::string name, std::string pattern, MethodRule method, RouteHandler handler,
             DataAccess access = DataAccess::Shared);

    // The first route, in the order added, whose pattern matches the whole path.
    std::optional<RouteMatch> match(std::string_view path) const;

    // Link or redirect target: prefix + path + "?" + query. Throws std::invalid_argument for an
    // unknown name or unfitting parameters.
    std::string url_for(std::string_view name, const UrlArgs& params = {},
                        const UrlArgs& query = {}) const;
    // A path of this program (without prefix) as a URL with the prefix.
    std::string with_prefix(std::string_view path) const;

    bool contains(std::string_view name) const;
    const std::vector<Route>& routes() const { return m_routes; }
    const std::string& prefix() const { return m_prefix; }

  private:
    std::string m_prefix;
    std::vector<Route> m_routes;
};

}  // namespace pennrix::web
