// Writes that survive a power cut: data and the folder entry that names it reach the disk.
#pragma once

#include <sys/types.h>
#include <filesystem>
#include <string_view>

namespace pennrix::core {

// fsync of the file's data. Throws std::system_error when it cannot be opened or synced.
void sync_file(const std::filesystem::path& path);
// fsync of the folder, so that names created, renamed or removed in it are on the disk.
void sync_folder(const std::filesystem::path& folder);

// Writes the bytes under a temporary name beside the target, syncs them, renames the file over
// the target and syncs the folder: a reader sees the old or the new file, never half of one.
void replace_file_durably(const std::filesystem::path& target, std::string_view bytes,
                          mode_t mode = 0644);

// A rename followed by a sync of the folders of both names.
void rename_durably(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace pennrix::core
