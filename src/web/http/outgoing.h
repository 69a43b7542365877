// A handler's response made ready for the wire: the body's kind and length decided, compression
// applied where it is worth it and allowed, and the framing headers left to the engine.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "web/response.h"

namespace pennrix::web {

struct Outgoing {
    enum class Body { Memory, File, Stream };

    int status = 200;
    // Every header but the framing ones (Content-Length, Transfer-Encoding, Connection,
    // Keep-Alive), which the engine writes itself.
    std::vector<std::pair<std::string, std::string>> headers;
    Body kind = Body::Memory;
    std::string memory;
    std::shared_ptr<const OpenedFile> file;
    std::function<void(const BodyWriter& write)> stream;
    // Known for memory and file bodies, optional for streams (chunked without it).
    std::optional<std::uint64_t> length;
};

// Compresses with gzip when the client accepts it and the body is text worth compressing; a file
// that cannot be opened becomes the 404 page.
Outgoing prepare_outgoing(Response response, const std::string& accept_encoding);

// The plain error page for a status (the nearest known page for others).
Response error_for_status(int status);

}  // namespace pennrix::web
