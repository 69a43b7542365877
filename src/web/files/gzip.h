// gzip encoding of response bodies and static copies, and the client's consent to it.
#pragma once

#include <string>
#include <string_view>

namespace pennrix::web {

// gzip stream (zlib, best compression, no time stamp or name): the same input always gives the
// same bytes. Throws std::runtime_error if zlib fails.
std::string gzip_compress(std::string_view data);

// Whether an Accept-Encoding value admits gzip: "gzip" or "x-gzip" with q > 0, or else "*" with
// q > 0. "gzip;q=0" refuses it even when "*" is offered.
bool accepts_gzip(std::string_view accept_encoding);

// Text-like media types that are worth compressing (HTML, CSS, scripts, JSON, SVG, XML, CSV...).
bool is_compressible_content_type(std::string_view content_type);

}  // namespace pennrix::web
