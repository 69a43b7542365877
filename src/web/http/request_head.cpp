#include "web/http/request_head.h"

#include <algorithm>
#include <array>

#include "core/text.h"
#include "web/parsing/cookies.h"
#include "web/parsing/urlencoded.h"

namespace pennrix::web {

namespace {

bool takes_body(std::string_view method) {
    return method == "POST" || method == "PUT" || method == "PATCH" || method == "DELETE";
}

bool all_digits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

bool is_served_method(std::string_view method) {
    constexpr std::array SERVED = {"GET", "HEAD", "OPTIONS", "POST", "PUT", "PATCH", "DELETE"};
    return std::any_of(SERVED.begin(), SERVED.end(),
                       [method](const char* served) { return method == served; });
}

bool has_clear_framing(std::string_view method, const Headers& headers) {
    if (headers.fields().size() > MAX_HEADER_FIELDS)
        return false;
    const auto lengths = headers.get_all("Content-Length");
    const auto codings = headers.get_all("Transfer-Encoding");
    if (lengths.size() > 1 || codings.size() > 1 || (!lengths.empty() && !codings.empty()))
        return false;
    if (!lengths.empty() && !all_digits(lengths.front()))
        return false;
    if (!codings.empty() && !iequals(core::trim(codings.front()), "chunked"))
        return false;
    if (takes_body(method))
        return true;
    // A body on a method that takes none would run as the next request behind a proxy that
    // ignores it.
    return codings.empty() &&
           (lengths.empty() || lengths.front().find_first_not_of('0') == std::string::npos);
}

Request request_from_head(std::string method, std::string_view target, Headers headers,
                          std::string remote_address) {
    Request request;
    request.method = std::move(method);
    const std::size_t question = target.find('?');
    request.path = percent_decode(target.substr(0, question), false);
    if (question != std::string_view::npos)
        request.query_string = std::string(target.substr(question + 1));
    std::string cookie_header;
    for (const auto& cookie : headers.get_all("Cookie"))
        cookie_header += (cookie_header.empty() ? "" : "; ") + cookie;
    request.cookies = parse_cookie_header(cookie_header);
    request.headers = std::move(headers);
    request.remote_address = std::move(remote_address);
    return request;
}

}  // namespace pennrix::web
