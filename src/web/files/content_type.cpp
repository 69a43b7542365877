/*
 * Picks the Content-Type for a file from its name alone, without opening it. The extension is
 * looked up in a fixed table from top to bottom, and a name without a listed extension gets the
 * general binary type.
 */
#include "web/files/content_type.h"

#include <string_view>

#include "web/headers.h"

namespace pennrix::web {

namespace {

struct TypeByExtension {
    std::string_view extension;
    std::string_view type;
};

// Extensions include the dot, as path::extension() returns them; an entry without it would never
// match. Each type is the complete header value, including the charset where one is given.
constexpr TypeByExtension TYPES[] = {
    {".html", "text/html; charset=utf-8"},
    {".htm", "text/html; charset=utf-8"},
    {".css", "text/css; charset=utf-8"},
    {".js", "text/javascript; charset=utf-8"},
    {".mjs", "text/javascript; charset=utf-8"},
    {".txt", "text/plain; charset=utf-8"},
    {".csv", "text/csv; charset=utf-8"},
    {".md", "text/markdown; charset=utf-8"},
    {".json", "application/json"},
    {".map", "application/json"},
    {".webmanifest", "application/manifest+json"},
    {".xml", "application/xml"},
    {".png", "image/png"},
    {".jpg", "image/jpeg"},
    {".jpeg", "image/jpeg"},
    {".gif", "image/gif"},
    {".svg", "image/svg+xml"},
    {".ico", "image/x-icon"},
    {".webp", "image/webp"},
    {".avif", "image/avif"},
    {".bmp", "image/bmp"},
    {".tif", "image/tiff"},
    {".tiff", "image/tiff"},
    {".heic", "image/heic"},
    {".pdf", "application/pdf"},
    {".zip", "application/zip"},
    {".gz", "application/gzip"},
    {".sqlite3", "application/vnd.sqlite3"},
    {".woff", "font/woff"},
    {".woff2", "font/woff2"},
    {".ttf", "font/ttf"},
    {".otf", "font/otf"},
    {".wasm", "application/wasm"},
};

}  // namespace

std::string guess_content_type(const std::filesystem::path& path) {
    // Only the last suffix counts: "notes.tar.gz" yields ".gz". A name such as ".html" has no
    // extension by the library's rules and falls through to the default.
    const std::string extension = path.extension().string();
    for (const auto& entry : TYPES) {
        if (iequals(extension, entry.extension))
            return std::string(entry.type);
    }
    return "application/octet-stream";
}

}  // namespace pennrix::web
