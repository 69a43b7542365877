// Reading a request body into the request: counted against the limits while it arrives, fed to
// the multipart parser or kept in memory, and drained after a refusal so the client sees our 400.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "web/parsing/multipart.h"
#include "web/parsing/parse_result.h"
#include "web/request.h"

namespace pennrix::web {

// After a limit is broken the rest of the body is still read (and thrown away) up to this much,
// so that the client, still sending, gets to read our 400 instead of a reset connection.
constexpr std::uint64_t DRAIN_ALLOWANCE = std::uint64_t{64} * 1024 * 1024;

// "multipart/form-data" from "Multipart/Form-Data; boundary=x": lower case, without parameters.
std::string media_type(std::string_view content_type);

class RequestBody {
  public:
    RequestBody(const std::string& content_type, std::uint64_t max_body_bytes,
                const ParseLimits& limits);

    // Refuses a body from its announced length alone: a status when the length breaks a limit
    // (the body is then drained, unless `too_large_to_drain` is set and it is not read at all).
    std::optional<int> check_length(std::uint64_t length, bool& too_large_to_drain);
    // Takes the next bytes; false once the body is refused and more than the drain allowance
    // has come since, so reading should stop.
    bool take(std::string_view bytes);
    // After the last byte: 0 once the complete body is in the request, else the status to answer
    // with.
    int finish(Request& request);

  private:
    bool is_multipart() const { return m_multipart; }
    std::optional<int> feed(std::string_view bytes);
    int status_of_refusal(int fallback);

    std::string m_type;
    // Every multipart type, well-formed or not, goes to our parser, which refuses all but
    // "multipart/form-data".
    bool m_multipart;
    std::uint64_t m_max_body_bytes;
    const ParseLimits& m_limits;
    std::optional<MultipartParser> m_parser;
    std::string m_memory;
    std::uint64_t m_total = 0;
    std::uint64_t m_drained = 0;
    std::optional<int> m_failure;
};

}  // namespace pennrix::web
