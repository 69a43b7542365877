#include "web/http/request_head.h"

#include <algorithm>
#include <array>

#include "core/text.h"
#include "web/parsing/cookies.h"

namespace pennrix::web {

namespace {

bool takes_body(std::string_view method) {
    return method == "POST" || method == "PUT" || method == "PATCH" || method == "DELETE";
}

bool all_digits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

int hex_value(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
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

std::string percent_decode_path(std::string_view path) {
    std::string decoded;
    decoded.reserve(path.size());
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (path[i] == '%' && i + 2 < path.size()) {
            const int high = hex_value(path[i + 1]);
            const int low = hex_value(path[i + 2]);
            if (high >= 0 && low >= 0) {
                decoded += static_cast<char>(high * 16 + low);
                i += 2;
                continue;
            }
        }
        decoded += path[i];
    }
    return decoded;
}

Request request_from_head(std::string method, std::string_view target, Headers headers,
                          std::string remote_address) {
    Request request;
    request.method = std::move(method);
    const std::size_t question = target.find('?');
    request.path = percent_decode_path(target.substr(0, question));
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
