// Finding a file below a root folder from a path out of a URL without ever leaving the root.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace pennrix::web {

// "/a/./b//c/../d" -> "a/b/d": leading "/" removed, "." and empty segments dropped, ".." resolved.
// "\" counts as a separator too. nullopt when ".." climbs above the start or a NUL byte appears.
std::optional<std::filesystem::path> normalize_relative_path(std::string_view path);

enum class PathLocation { Inside, Outside, Missing };

struct ResolvedPath {
    PathLocation location = PathLocation::Missing;
    std::filesystem::path path;  // canonical, symlinks resolved; set when Inside
};

// Where root/relative really lies once symlinks are followed: Outside when it (or a link on the
// way) leads out of the root, Missing when nothing exists there (a broken link included).
ResolvedPath resolve_inside(const std::filesystem::path& root,
                            const std::filesystem::path& relative);

}  // namespace pennrix::web
