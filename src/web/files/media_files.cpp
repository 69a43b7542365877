/*
 * Answers a media request in stages: the path is cleaned as text, then resolved on disk against
 * the media root, and only a regular file inside it reaches file_response. The type guessed from
 * the name then decides whether the answer stays as it is or becomes a download.
 */
#include "web/files/media_files.h"

#include "web/files/content_type.h"
#include "web/files/file_response.h"
#include "web/files/safe_path.h"
#include "web/url.h"

namespace pennrix::web {

namespace {

// Only photos are shown in the page. Whatever else lands in the media folder (an HTML or SVG
// file, say) must never run as part of this program's origin.
bool is_shown_inline(const std::string& content_type) {
    return content_type == "image/jpeg" || content_type == "image/png";
}

void make_attachment(Response& response, const std::filesystem::path& file) {
    response.headers.set("Content-Type", "application/octet-stream");
    // This form of the parameter carries UTF-8 in percent-encoding; quotes and non-ASCII bytes of
    // a name may not stand there raw.
    response.headers.set("Content-Disposition", "attachment; filename*=UTF-8''" +
                                                    percent_encode(file.filename().string()));
    response.headers.set("Content-Security-Policy", "sandbox");
}

}  // namespace

Response serve_media_file(const Request& request, const std::filesystem::path& media_root,
                          std::string_view relative_path) {
    const auto relative = normalize_relative_path(relative_path);
    if (!relative)
        return Response::error(400);
    const ResolvedPath resolved = resolve_inside(media_root, *relative);
    if (resolved.location == PathLocation::Outside)
        return Response::error(400);
    std::error_code error;
    // With an error_code a failed check counts as "no regular file" instead of throwing. An empty
    // path names the media folder itself and ends here too.
    if (resolved.location == PathLocation::Missing ||
        !std::filesystem::is_regular_file(resolved.path, error)) {
        return Response::error(404);
    }
    std::string content_type = guess_content_type(*relative);
    // Decided now, because content_type is moved away in the next step.
    const bool inline_image = is_shown_inline(content_type);
    Response response =
        file_response(request, resolved.path, resolved.path, std::move(content_type));
    // A 304 has no body, so there is nothing to mark as a download.
    if (!inline_image && response.status == 200)
        make_attachment(response, *relative);
    return response;
}

}  // namespace pennrix::web
