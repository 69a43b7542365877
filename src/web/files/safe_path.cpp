/*
 * Keeps a requested path below its root in two steps that belong together. normalize_relative_path
 * works on the text alone and cannot see symlinks; resolve_inside takes the cleaned path and asks
 * the file system where it really leads.
 */
#include "web/files/safe_path.h"

#include <algorithm>
#include <string>
#include <system_error>
#include <vector>

namespace pennrix::web {

std::optional<std::filesystem::path> normalize_relative_path(std::string_view path) {
    // File system calls end a name at the NUL, so the extension judged and the file opened could
    // differ.
    if (path.find('\0') != std::string_view::npos)
        return std::nullopt;
    std::vector<std::string_view> segments;
    while (!path.empty()) {
        const std::size_t end = std::min(path.find_first_of("/\\"), path.size());
        const std::string_view segment = path.substr(0, end);
        path.remove_prefix(std::min(end + 1, path.size()));
        if (segment.empty() || segment == ".")
            continue;
        if (segment == "..") {
            // Refused at once, whatever follows: "a/../../b" drops "a", finds nothing left to drop
            // and gives nullopt.
            if (segments.empty())
                return std::nullopt;
            segments.pop_back();
            continue;
        }
        segments.push_back(segment);
    }
    // "" and "/" leave no segments and give an empty path, not nullopt.
    std::filesystem::path result;
    for (const auto segment : segments)
        result /= std::filesystem::path(std::string(segment));
    return result;
}

ResolvedPath resolve_inside(const std::filesystem::path& root,
                            const std::filesystem::path& relative) {
    std::error_code error;
    // The root may itself be reached through a link, so both sides must be resolved before they
    // are compared.
    const std::filesystem::path real_root = std::filesystem::canonical(root, error);
    if (error)
        return {};
    const std::filesystem::path real_path = std::filesystem::canonical(root / relative, error);
    if (error)
        return {};
    // Compare whole components, so "/media-old" is not inside "/media".
    const auto differ =
        std::mismatch(real_root.begin(), real_root.end(), real_path.begin(), real_path.end());
    // Inside means that the root's components were used up: "/srv/media" against
    // "/srv/media/a.jpg" is, against "/srv/other" it stops at "other".
    if (differ.first != real_root.end())
        return {PathLocation::Outside, {}};
    return {PathLocation::Inside, real_path};
}

}  // namespace pennrix::web
