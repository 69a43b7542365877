#include "web/http/request_body.h"

#include <algorithm>
#include <cctype>

#include "web/parsing/urlencoded.h"

namespace pennrix::web {

namespace {

int status_for(const ParseError& error) {
    return error.kind == ParseErrorKind::SpoolFailed ? 500 : 400;
}

}  // namespace

std::string media_type(std::string_view content_type) {
    std::string type(content_type.substr(0, std::min(content_type.find(';'), content_type.size())));
    std::erase_if(type, [](char c) { return c == ' ' || c == '\t'; });
    for (char& c : type)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return type;
}

RequestBody::RequestBody(const std::string& content_type, std::uint64_t max_body_bytes,
                         const ParseLimits& limits)
    : m_type(media_type(content_type)),
      m_multipart(is_multipart_content_type(content_type)),
      m_max_body_bytes(max_body_bytes),
      m_limits(limits) {
    if (!is_multipart())
        return;
    if (auto boundary = parse_content_type_boundary(content_type))
        m_parser.emplace(*boundary, limits);
}

std::optional<int> RequestBody::check_length(std::uint64_t length, bool& too_large_to_drain) {
    too_large_to_drain = false;
    const bool in_memory = !is_multipart();
    if (length <= m_max_body_bytes && !(in_memory && length > m_limits.max_memory_bytes))
        return std::nullopt;
    too_large_to_drain = length > DRAIN_ALLOWANCE;
    m_failure = 400;
    return m_failure;
}

bool RequestBody::take(std::string_view bytes) {
    m_total += bytes.size();
    if (!m_failure && m_total > m_max_body_bytes)
        m_failure = 400;
    if (!m_failure)
        m_failure = feed(bytes);
    if (!m_failure)
        return true;
    m_drained += bytes.size();
    return m_drained <= DRAIN_ALLOWANCE;
}

std::optional<int> RequestBody::feed(std::string_view bytes) {
    if (is_multipart()) {
        if (m_parser && m_parser->feed(bytes))
            return std::nullopt;
        return 400;
    }
    if (m_memory.size() + bytes.size() > m_limits.max_memory_bytes)
        return 400;
    m_memory.append(bytes);
    return std::nullopt;
}

// The parser knows when the fault was ours (a spool file that could not be written).
int RequestBody::status_of_refusal(int fallback) {
    if (!m_parser)
        return fallback;
    auto result = m_parser->finish();
    return result ? fallback : status_for(result.error());
}

int RequestBody::finish(Request& request) {
    if (m_failure)
        return status_of_refusal(*m_failure);
    request.is_multipart = is_multipart();
    if (is_multipart()) {
        if (!m_parser)
            return 400;
        auto result = m_parser->finish();
        if (!result)
            return status_for(result.error());
        request.form = std::move(result.value().fields);
        request.files = std::move(result.value().files);
        return 0;
    }
    if (m_type != "application/x-www-form-urlencoded") {
        request.body = std::move(m_memory);
        return 0;
    }
    auto form = parse_urlencoded(m_memory, m_limits);
    if (!form)
        return status_for(form.error());
    request.form = std::move(form.value());
    return 0;
}

}  // namespace pennrix::web
