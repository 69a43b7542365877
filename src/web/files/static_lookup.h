// Where a static file and its gzip copy are, opened and kept while the files stay as they were:
// resolving a path inside the root costs a system call for every component of it, and every page
// loads several static files.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "web/response.h"

namespace pennrix::web {

// Tells whether a path still names the very file that was opened, unchanged.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
};

struct FoundFile {
    std::filesystem::path path;  // canonical, inside the root
    std::shared_ptr<const OpenedFile> opened;
    FileIdentity identity;
    std::chrono::system_clock::time_point modified;  // whole seconds, for Last-Modified
};

struct StaticLookup {
    FoundFile file;
    std::optional<FoundFile> gzip_copy;  // "<file>.gz" beside it
    std::string content_type;
};

// The regular file below root at the (normalised, non-empty) relative path, with its gzip copy if
// there is one, or nullptr when there is no such file inside the root (symlinks followed). With
// `remember`, an earlier answer is given again while the path still names the same, unchanged
// file and copy; a file that changes, moves or goes is looked up afresh.
std::shared_ptr<const StaticLookup> look_up_static_file(const std::filesystem::path& root,
                                                        const std::filesystem::path& relative,
                                                        bool remember);

}  // namespace pennrix::web
