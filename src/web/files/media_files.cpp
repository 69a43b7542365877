#include "web/files/media_files.h"

#include "web/files/content_type.h"
#include "web/files/file_response.h"
#include "web/files/safe_path.h"

namespace pennrix::web {

Response serve_media_file(const Request& request, const std::filesystem::path& media_root,
                          std::string_view relative_path) {
    const auto relative = normalize_relative_path(relative_path);
    if (!relative)
        return Response::error(400);
    const ResolvedPath resolved = resolve_inside(media_root, *relative);
    if (resolved.location == PathLocation::Outside)
        return Response::error(400);
    std::error_code error;
    if (resolved.location == PathLocation::Missing ||
        !std::filesystem::is_regular_file(resolved.path, error)) {
        return Response::error(404);
    }
    return file_response(request, resolved.path, resolved.path, guess_content_type(*relative));
}

}  // namespace pennrix::web
