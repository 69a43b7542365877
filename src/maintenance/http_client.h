// Outgoing HTTP(S) requests on libcurl: certificate verification on, redirects followed where
// asked, time-outs always set.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace pennrix::maintenance {

// No answer, a time-out, an HTTP error status or an aborted transfer; the text is libcurl's.
class HttpFailed : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct HttpCall {
    std::string url;
    std::string method = "GET";        // "GET" or "POST"
    std::vector<std::string> headers;  // "Name: value"
    std::string body;                  // sent with POST
    long timeout_seconds = 0;          // whole transfer; 0: none (use the two below)
    long connect_timeout_seconds = 0;
    long stall_timeout_seconds = 0;  // abort when nothing arrives for this long
    bool follow_redirects = false;
    bool fail_on_http_error = true;  // status 400 and above is a failure
};

// Receives the body: first the expected length (from Content-Length, 0 when absent), then each
// block of up to `block_size` bytes as it arrives.
struct BodyReceiver {
    std::size_t block_size = 16384;
    std::function<void(std::uint64_t expected_length)> on_start;
    std::function<void(std::string_view block)> on_block;  // may throw to abort the transfer
};

// Runs one request; throws HttpFailed, or whatever the receiver threw.
void http_fetch(const HttpCall& call, const BodyReceiver& receiver);

// The whole body as text. Throws HttpFailed.
std::string http_fetch_text(const HttpCall& call);

// Call once before threads start (libcurl's global set-up is not thread-safe).
void init_http_client();

}  // namespace pennrix::maintenance
