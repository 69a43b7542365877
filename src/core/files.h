// Reading whole files, temporary folders and moves that work across file systems.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace pennrix::core {

// The file's bytes; no value when it cannot be opened or read (errno tells why).
std::optional<std::string> read_file_bytes(const std::filesystem::path& path);

// A new, private folder "<prefix><random>" in the system's temporary folder.
// Throws std::system_error when it cannot be made.
std::filesystem::path create_temp_dir(std::string_view prefix);

// Removes the path with everything below it; failures are ignored (clean-up after the fact).
void remove_all_quietly(const std::filesystem::path& path) noexcept;

// Moves a file or folder to `to`, which must not exist. A plain rename where possible; across
// file systems (the temporary folder is often on another one) a copy beside the target that is
// renamed into place once complete, then the source is removed. Throws
// std::filesystem::filesystem_error; on failure `to` does not exist and `from` is untouched.
void move_path(const std::filesystem::path& from, const std::filesystem::path& to);

// Total size in bytes of the regular files below a folder (or of one file); unreadable parts count
// as nothing.
std::uintmax_t total_size(const std::filesystem::path& path) noexcept;

}  // namespace pennrix::core
