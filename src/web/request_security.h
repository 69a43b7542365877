// Who may talk to the program: the allowed-host rule, secure requests and the origin rules.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "config/settings.h"
#include "web/request.h"

namespace pennrix::web {

// The host (without port) against the allowed host names: "*" admits every host, an entry
// with a leading "." the domain and each of its sub-domains, any other entry that exact name
// (case-insensitive). In debug mode an empty list admits "localhost" with its sub-domains,
// "127.0.0.1" and "[::1]". A missing or malformed host is never admitted.
bool is_host_allowed(std::string_view host, const std::vector<std::string>& allowed_hosts,
                     bool debug);

// True for headers that can be read two ways: no Host or more than one, more than one Origin, or
// an empty one (which the form-token check would take as none). Such a request is refused (400)
// rather than read one way, since a proxy in front may have read it the other way.
bool has_ambiguous_headers(const Request& request);

// Only in demo mode, and only when the reverse proxy says "X-Forwarded-Proto: https".
bool is_secure_request(const Request& request, const config::Settings& settings);

// "http://localhost:8765": the request's own scheme with the Host header as sent.
std::string own_origin(const Request& request, const config::Settings& settings);

// An Origin header is acceptable when it is the request's own origin or a trusted origin.
bool is_origin_allowed(std::string_view origin, const Request& request,
                       const config::Settings& settings);

// A Referer for a secure request without Origin: https, and the same host as the request or
// the host of a trusted origin.
bool is_referer_allowed(std::string_view referer, const Request& request,
                        const config::Settings& settings);

}  // namespace pennrix::web
