#include "web/request_security.h"

#include "core/text.h"

namespace pennrix::web {

namespace {

// Accepts lower case only, so the host has to be lower-cased before it gets here.
bool is_host_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

bool is_ipv6_literal_char(char c) {
    return (c >= 'a' && c <= 'f') || (c >= '0' && c <= '9') || c == ':' || c == '.';
}

// Lower-cased names of letters, digits, "-" and "."; or a bracketed IPv6 literal.
bool is_well_formed_host(std::string_view host) {
    if (host.empty())
        return false;
    if (host.front() == '[') {
        // The shortest accepted literal has one character between the brackets; "[]" is refused.
        if (host.size() < 3 || host.back() != ']')
            return false;
        for (char c : host.substr(1, host.size() - 2)) {
            if (!is_ipv6_literal_char(c))
                return false;
        }
        return true;
    }
    for (char c : host) {
        if (!is_host_char(c))
            return false;
    }
    return true;
}

bool host_matches(std::string_view host, std::string_view pattern) {
    if (pattern == "*")
        return true;
    if (!pattern.empty() && pattern.front() == '.') {
        // The suffix test keeps the leading dot: ".example.org" matches "example.org" and
        // "a.example.org" but not "badexample.org".
        auto domain = pattern.substr(1);
        return host == domain || host.ends_with(pattern);
    }
    return host == pattern;
}

// "https://example.org:8443/some/path" -> scheme "https", netloc "example.org:8443".
struct UrlParts {
    std::string scheme;
    std::string netloc;
};

UrlParts split_url(std::string_view url) {
    auto separator = url.find("://");
    if (separator == std::string_view::npos)
        return {};
    auto rest = url.substr(separator + 3);
    // Without a path, query or fragment this is npos, and substr then takes the whole rest. A port
    // stays part of netloc.
    auto end = rest.find_first_of("/?#");
    return {core::ascii_lower(url.substr(0, separator)), core::ascii_lower(rest.substr(0, end))};
}

bool is_trusted_origin(std::string_view origin, const config::Settings& settings) {
    for (const auto& trusted : settings.csrf_trusted_origins) {
        // Entries are compared whole, so one needs the form scheme, "://", host and any port,
        // without a trailing slash.
        if (core::ascii_lower(trusted) == origin)
            return true;
    }
    return false;
}

}  // namespace

bool is_host_allowed(std::string_view host_text, const std::vector<std::string>& allowed_hosts,
                     bool debug) {
    std::string host = core::ascii_lower(host_text);
    if (!host.empty() && host.back() == '.')
        host.pop_back();  // "localhost." names the same
    // Runs before the patterns, so that even "*" cannot admit an empty or malformed host.
    if (!is_well_formed_host(host))
        return false;
    static const std::vector<std::string> DEBUG_HOSTS = {".localhost", "127.0.0.1", "[::1]"};
    // The built-in names apply only while the configured list is empty; a single configured entry
    // replaces them all, even in debug mode.
    const auto& patterns = (debug && allowed_hosts.empty()) ? DEBUG_HOSTS : allowed_hosts;
    for (const auto& pattern : patterns) {
        if (host_matches(host, core::ascii_lower(pattern)))
            return true;
    }
    return false;
}

bool has_ambiguous_headers(const Request& request) {
    if (request.headers.get_all("Host").size() != 1)
        return true;
    const auto origins = request.headers.get_all("Origin");
    if (origins.size() > 1)
        return true;
    return origins.size() == 1 && origins.front().find_first_not_of(" \t") == std::string::npos;
}

bool is_secure_request(const Request& request, const config::Settings& settings) {
    if (!settings.honours_forwarded_proto())
        return false;
    // The value must be exactly "https" in lower case; a missing header counts as not secure.
    return request.headers.get("X-Forwarded-Proto").value_or("") == "https";
}

std::string own_origin(const Request& request, const config::Settings& settings) {
    std::string scheme = is_secure_request(request, settings) ? "https" : "http";
    // The port stays in, so the same host on another port is a different origin.
    return scheme + "://" + core::ascii_lower(request.headers.get("Host").value_or(""));
}

bool is_origin_allowed(std::string_view origin, const Request& request,
                       const config::Settings& settings) {
    std::string wanted = core::ascii_lower(origin);
    // Browsers send the literal "null" for an origin they will not name, so it identifies nobody.
    if (wanted.empty() || wanted == "null")
        return false;
    return wanted == own_origin(request, settings) || is_trusted_origin(wanted, settings);
}

bool is_referer_allowed(std::string_view referer, const Request& request,
                        const config::Settings& settings) {
    UrlParts parts = split_url(referer);
    if (parts.scheme != "https" || parts.netloc.empty())
        return false;
    if (parts.netloc == core::ascii_lower(request.headers.get("Host").value_or("")))
        return true;
    return is_trusted_origin("https://" + parts.netloc, settings);
}

}  // namespace pennrix::web
