// Reading whole files.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace pennrix::core {

// The file's bytes; no value when it cannot be opened or read (errno tells why).
std::optional<std::string> read_file_bytes(const std::filesystem::path& path);

}  // namespace pennrix::core
