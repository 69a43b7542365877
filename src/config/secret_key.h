// The signing key file of the data folder.
#pragma once

#include <filesystem>
#include <string>

namespace pennrix::config {

// The key kept in "<data folder>/secret_key": made on first use from 50 random bytes as unpadded
// URL-safe Base64 (67 characters), readable and writable by the owner only, never rewritten.
std::string load_or_create_secret_key(const std::filesystem::path& data_dir);

}  // namespace pennrix::config
