// The static-file stage's answers and the collection of static files with their gzip copies.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "web/request.h"
#include "web/response.h"

namespace pennrix::web {

// The answer for a file below static_root, or nullopt when there is no such regular file or the
// path would lead out of the root (the request then goes on and ends as 404). Sends the gzip copy
// "<file>.gz" when the client accepts gzip and the copy exists. Headers: Content-Type,
// Last-Modified, "Access-Control-Allow-Origin: *", "Cache-Control: max-age=60, public" ("no-cache"
// in debug mode), "Vary: Accept-Encoding" when a gzip copy exists. If-Modified-Since not older
// than the file gives 304.
std::optional<Response> serve_static_file(const Request& request,
                                          const std::filesystem::path& static_root,
                                          std::string_view relative_path, bool debug);

// Copies every file below source_dir to the same relative name below target_dir, skipping files
// whose size and modification time already match, and writes "<name>.gz" beside every
// compressible file (style sheets, scripts, SVG, JSON, manifests, HTML, text, source maps, icons).
// Existing files in the target that the source lacks stay. Throws std::runtime_error.
void collect_static(const std::filesystem::path& source_dir,
                    const std::filesystem::path& target_dir);

}  // namespace pennrix::web
