/*
 * Reads whole files, makes and removes folders, moves paths and adds up sizes. Reading reports
 * failure by an empty optional, and sizing and removal ignore errors, whereas creating a temporary
 * folder and moving throw. A move relies on the quiet removal to clear away a partial copy or the
 * copied source.
 */
#include "core/files.h"

#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <system_error>

#include "core/crypto.h"

namespace pennrix::core {

namespace fs = std::filesystem;

std::optional<std::string> read_file_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream content;
    content << in.rdbuf();
    // An empty file sets only the fail bit of `content`, which is not checked, so it yields an
    // empty string and not nullopt.
    if (in.bad())
        return std::nullopt;
    return content.str();
}

fs::path create_temp_dir(std::string_view prefix) {
    std::string pattern = (fs::temp_directory_path() / (std::string(prefix) + "XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
    return pattern;
}

void remove_all_quietly(const fs::path& path) noexcept {
    std::error_code ignored;
    fs::remove_all(path, ignored);
}

void move_path(const fs::path& from, const fs::path& to) {
    std::error_code error;
    fs::rename(from, to, error);
    if (!error)
        return;
    if (error != std::errc::cross_device_link)
        throw fs::filesystem_error("rename", from, to, error);
    // The copy sits beside the target, so the final rename stays within one file system and `to`
    // appears only once complete.
    fs::path partial = to;
    partial += "." + random_alphanumeric(8) + ".unfertig";
    try {
        fs::copy(from, partial, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        fs::rename(partial, to);
    } catch (...) {
        remove_all_quietly(partial);
        throw;
    }
    remove_all_quietly(from);
}

std::uintmax_t total_size(const fs::path& path) noexcept {
    std::error_code error;
    if (!fs::is_directory(path, error)) {
        const auto size = fs::file_size(path, error);
        return error ? 0 : size;
    }
    std::uintmax_t total = 0;
    for (auto it = fs::recursive_directory_iterator(
             path, fs::directory_options::skip_permission_denied, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        // Separate from `error`, so a file whose size cannot be read is skipped without ending the
        // walk.
        std::error_code file_error;
        if (it->is_regular_file(file_error)) {
            const auto size = it->file_size(file_error);
            if (!file_error)
                total += size;
        }
    }
    return total;
}

}  // namespace pennrix::core
