/*
 * Packs whole buffers into gzip and decides when that is allowed, by the client's Accept-Encoding
 * and by the media type of the answer. Both header readers cut views out of the caller's text and
 * trim the blanks around each piece. The three public functions keep no state and do not call each
 * other; combining them is up to the caller.
 */
#include "web/files/gzip.h"

#include <zlib.h>

#include <algorithm>
#include <optional>
#include <stdexcept>

#include "web/headers.h"

namespace pennrix::web {

namespace {

std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// "q=0", "q=0.0", "q=0.000" refuse; any other weight (or none) accepts.
bool weight_is_zero(std::string_view params) {
    // The text passed in still starts with its semicolon, so the first round finds an empty
    // parameter and skips it: ";q=0" gives "" and then "q=0".
    while (!params.empty()) {
        // Clamping npos to the length lets the last parameter go through the same code as the
        // others.
        const std::size_t end = std::min(params.find(';'), params.size());
        const std::string_view param = trim(params.substr(0, end));
        params.remove_prefix(std::min(end + 1, params.size()));
        if (param.size() < 2 || (param[0] != 'q' && param[0] != 'Q') || param[1] != '=')
            continue;
        const std::string_view weight = trim(param.substr(2));
        // "0" and "0.000" count as zero; "0.5", ".0" and an empty weight do not.
        return !weight.empty() && weight.find_first_not_of("0.") == std::string_view::npos &&
               weight.front() == '0';
    }
    return false;
}

}  // namespace

std::string gzip_compress(std::string_view data) {
    z_stream stream{};
    // 15 + 16: gzip wrapper; zlib writes a zero time stamp when no header is given.
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) !=
        Z_OK) {
        throw std::runtime_error("zlib: deflateInit2 failed");
    }
    // deflateBound gives the most this input can need with the settings above, so a single deflate
    // call with Z_FINISH is enough and no output loop is needed.
    std::string output(deflateBound(&stream, static_cast<uLong>(data.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(output.data());
    stream.avail_out = static_cast<uInt>(output.size());
    const int result = deflate(&stream, Z_FINISH);
    output.resize(stream.total_out);
    // The stream is ended before the result is checked, so the throwing path frees zlib's state
    // too.
    deflateEnd(&stream);
    if (result != Z_STREAM_END)
        throw std::runtime_error("zlib: deflate failed");
    return output;
}

bool accepts_gzip(std::string_view accept_encoding) {
    // Kept apart because an explicit entry outranks the wildcard in either order: "*;q=1,
    // gzip;q=0" ends as false. nullopt means not mentioned.
    std::optional<bool> gzip;
    std::optional<bool> any;
    while (!accept_encoding.empty()) {
        const std::size_t end = std::min(accept_encoding.find(','), accept_encoding.size());
        const std::string_view item = trim(accept_encoding.substr(0, end));
        accept_encoding.remove_prefix(std::min(end + 1, accept_encoding.size()));
        const std::size_t semicolon = std::min(item.find(';'), item.size());
        const std::string_view coding = trim(item.substr(0, semicolon));
        const bool accepted = !weight_is_zero(item.substr(semicolon));
        if (iequals(coding, "gzip") || iequals(coding, "x-gzip"))
            gzip = accepted;
        if (coding == "*")
            any = accepted;
    }
    if (gzip)
        return *gzip;
    // An empty list leaves both unset and gives false.
    return any.value_or(false);
}

bool is_compressible_content_type(std::string_view content_type) {
    const std::size_t semicolon = std::min(content_type.find(';'), content_type.size());
    // Parameters are cut off first, so "text/html; charset=utf-8" is judged as "text/html".
    const std::string_view type = trim(content_type.substr(0, semicolon));
    const auto starts = [&](std::string_view prefix) {
        return type.size() >= prefix.size() && iequals(type.substr(0, prefix.size()), prefix);
    };
    const auto ends = [&](std::string_view suffix) {
        return type.size() >= suffix.size() &&
               iequals(type.substr(type.size() - suffix.size()), suffix);
    };
    // Must come before the "text/" test, which would accept it. An event stream is sent bit by
    // bit, while gzip_compress needs the whole body at once.
    if (iequals(type, "text/event-stream"))
        return false;
    // "image/svg+xml" passes by its suffix, "image/png" matches nothing.
    return starts("text/") || ends("+json") || ends("+xml") || iequals(type, "application/json") ||
           iequals(type, "application/javascript") || iequals(type, "application/xml");
}

}  // namespace pennrix::web
