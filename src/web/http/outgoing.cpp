#include "web/http/outgoing.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>

#include "web/files/gzip.h"

namespace pennrix::web {

namespace {

// Smaller bodies are not worth a gzip header.
constexpr std::size_t MIN_COMPRESS_BYTES = 256;
constexpr const char* DEFAULT_FILE_TYPE = "application/octet-stream";

bool is_framing_header(const std::string& name) {
    return iequals(name, "Content-Length") || iequals(name, "Transfer-Encoding") ||
           iequals(name, "Connection") || iequals(name, "Keep-Alive");
}

bool has_no_body(int status) {
    return status < 200 || status == 204 || status == 304;
}

void compress_if_worth_it(Response& response, const std::string& accept_encoding) {
    const std::string content_type = response.headers.get("Content-Type").value_or("");
    const bool worth_it = response.compressible && !response.headers.contains("Content-Encoding") &&
                          response.body.size() >= MIN_COMPRESS_BYTES &&
                          is_compressible_content_type(content_type);
    if (!worth_it)
        return;
    response.headers.add("Vary", "Accept-Encoding");
    if (accepts_gzip(accept_encoding)) {
        response.body = gzip_compress(response.body);
        response.headers.set("Content-Encoding", "gzip");
    }
}

std::shared_ptr<const OpenedFile> open_body_file(const Response& response) {
    if (response.body_opened_file)
        return response.body_opened_file;
    const int fd = ::open(response.body_file->c_str(), O_RDONLY | O_CLOEXEC);
    return fd >= 0 ? std::make_shared<const OpenedFile>(fd) : nullptr;
}

void copy_headers(const Response& response, Outgoing& out) {
    for (const auto& [name, value] : response.headers.fields()) {
        if (!is_framing_header(name))
            out.headers.emplace_back(name, value);
    }
}

}  // namespace

Response error_for_status(int status) {
    constexpr std::array KNOWN = {400, 403, 404, 405, 500};
    const bool known = std::find(KNOWN.begin(), KNOWN.end(), status) != KNOWN.end();
    Response page = Response::error(known ? status : (status < 500 ? 400 : 500));
    page.status = status;
    return page;
}

Outgoing prepare_outgoing(Response response, const std::string& accept_encoding) {
    if (has_no_body(response.status)) {
        response.body.clear();
        response.body_file.reset();
        response.body_opened_file.reset();
        response.body_stream = nullptr;
    }
    Outgoing out;
    out.status = response.status;
    if (response.body_stream) {
        copy_headers(response, out);
        out.kind = Outgoing::Body::Stream;
        out.stream = std::move(response.body_stream);
        out.length = response.body_stream_length;
        return out;
    }
    if (response.body_file || response.body_opened_file) {
        auto file = open_body_file(response);
        struct stat info {};
        if (!file || ::fstat(file->fd(), &info) != 0)
            return prepare_outgoing(error_for_status(404), accept_encoding);
        response.headers.set_default("Content-Type", DEFAULT_FILE_TYPE);
        copy_headers(response, out);
        out.kind = Outgoing::Body::File;
        out.file = std::move(file);
        out.length = static_cast<std::uint64_t>(info.st_size);
        return out;
    }
    compress_if_worth_it(response, accept_encoding);
    copy_headers(response, out);
    out.memory = std::move(response.body);
    out.length = out.memory.size();
    return out;
}

}  // namespace pennrix::web
