// What the engine decides from a request's head alone: whether its framing is unambiguous, and the
// toolkit's Request built from it.
#pragma once

#include <string>
#include <string_view>

#include "web/headers.h"
#include "web/request.h"

namespace pennrix::web {

// More header fields than any browser or proxy sends.
constexpr std::size_t MAX_HEADER_FIELDS = 100;

// Whether the methods we serve include this one (GET, HEAD, OPTIONS, POST, PUT, PATCH, DELETE).
bool is_served_method(std::string_view method);
// Whether the request's length is told in one unambiguous way. Anything else (two lengths, a
// length beside chunking, a coding other than chunked, a body on a method that takes none) would
// let us and a proxy in front of us disagree on where the next request starts.
bool has_clear_framing(std::string_view method, const Headers& headers);
// The Request of a head: method, decoded path, raw query string, headers and cookies.
Request request_from_head(std::string method, std::string_view target, Headers headers,
                          std::string remote_address);

}  // namespace pennrix::web
