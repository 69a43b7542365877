#include "web/files/static_files.h"

#include <array>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <system_error>

#include "web/files/file_response.h"
#include "web/files/gzip.h"
#include "web/files/safe_path.h"
#include "web/files/static_lookup.h"

namespace pennrix::web {

namespace fs = std::filesystem;

namespace {

constexpr std::array COMPRESSIBLE_EXTENSIONS = {".css",         ".js",   ".mjs", ".svg", ".json",
                                                ".webmanifest", ".html", ".htm", ".txt", ".map",
                                                ".ico",         ".xml",  ".csv"};

// Goes by the last extension, dot included: "app.js.map" counts as ".map". A name without an
// extension is not compressed.
bool is_compressible_file(const fs::path& path) {
    const std::string extension = path.extension().string();
    for (const auto* candidate : COMPRESSIBLE_EXTENSIONS) {
        if (iequals(extension, candidate))
            return true;
    }
    return false;
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("Datei nicht lesbar: " + path.string());
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Writes beside the target first and renames it into place, so a reader never sees half a file.
void write_file_atomically(const fs::path& target, std::string_view content) {
    fs::path temporary = target;
    // Lies in the target's own folder, because a rename replaces a file in one step only within
    // one file system. Truncating on open clears what an aborted run left behind.
    temporary += ".tmp-collect";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
        // Buffered bytes are pushed out here, so that a full disk shows before the rename. The
        // test also catches a failed open or write, as the stream keeps its error state.
        if (!out.flush())
            throw std::runtime_error("Datei nicht schreibbar: " + target.string());
    }
    fs::rename(temporary, target);
}

bool is_up_to_date(const fs::path& source, const fs::path& target) {
    std::error_code error;
    // A missing target must end here, since the size and time calls below throw for it.
    if (!fs::is_regular_file(target, error))
        return false;
    // Tests for equal times, not for a newer source, so a source put back to an older state is
    // copied again as well.
    return fs::file_size(source) == fs::file_size(target) &&
           fs::last_write_time(source) == fs::last_write_time(target);
}

void collect_file(const fs::path& source, const fs::path& target) {
    // The suffix is added, not swapped, to give the name that serve_static_file looks for.
    const fs::path gzip_target = fs::path(target.string() + ".gz");
    const bool compressible = is_compressible_file(source);
    std::error_code error;
    // A matching copy is not enough for a compressible file: if its ".gz" was deleted, both are
    // written again.
    if (is_up_to_date(source, target) &&
        (!compressible || fs::is_regular_file(gzip_target, error))) {
        return;
    }
    fs::create_directories(target.parent_path());
    const std::string content = read_file(source);
    // The copy gets its source's time last: a run that fails before that redoes the file and its
    // gzip copy next time instead of leaving a stale copy that looks current.
    if (compressible)
        write_file_atomically(gzip_target, gzip_compress(content));
    write_file_atomically(target, content);
    // Otherwise the copy would keep the time of this run, fail is_up_to_date and be written again
    // on each collection.
    fs::last_write_time(target, fs::last_write_time(source));
}

}  // namespace

std::optional<Response> serve_static_file(const Request& request, const fs::path& static_root,
                                          std::string_view relative_path, bool debug) {
    const auto relative = normalize_relative_path(relative_path);
    if (!relative || relative->empty())
        return std::nullopt;
    // Debug mode serves the sources as they are edited: nothing is kept between requests there.
    const auto found = look_up_static_file(static_root, *relative, !debug);
    if (!found)
        return std::nullopt;
    const bool send_gzip =
        found->gzip_copy && accepts_gzip(request.headers.get("Accept-Encoding").value_or(""));
    const FoundFile& body = send_gzip ? *found->gzip_copy : found->file;

    Response response =
        file_response(request, body.path, found->file.modified, found->content_type);
    if (response.status == 200) {
        response.body_opened_file = body.opened;
        if (send_gzip)
            response.headers.set("Content-Encoding", "gzip");
    }
    if (found->gzip_copy)
        response.headers.set("Vary", "Accept-Encoding");
    response.headers.set("Access-Control-Allow-Origin", "*");
    response.headers.set("Cache-Control", debug ? "no-cache" : "max-age=60, public");
    return response;
}

void collect_static(const fs::path& source_dir, const fs::path& target_dir) {
    try {
        if (!fs::is_directory(source_dir)) {
            throw std::runtime_error("Quellordner fehlt: " + source_dir.string());
        }
        fs::create_directories(target_dir);
        for (const auto& entry : fs::recursive_directory_iterator(source_dir)) {
            if (!entry.is_regular_file())
                continue;
            // A failure here ends the whole run; files finished before it stay and are skipped
            // next time.
            collect_file(entry.path(), target_dir / fs::relative(entry.path(), source_dir));
        }
    } catch (const fs::filesystem_error& error) {
        throw std::runtime_error(error.what());
    }
}

}  // namespace pennrix::web
