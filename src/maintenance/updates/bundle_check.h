// Unpacking an update package and checking the app bundle inside it.
#pragma once

#include <filesystem>
#include <string_view>

namespace pennrix::maintenance {

// Unpacks the ZIP package into `folder`: with /usr/bin/ditto on macOS, with our ZIP reader
// elsewhere (refusing paths that leave the folder). False when the package cannot be unpacked;
// throws std::runtime_error when the unpacking tool itself is missing.
bool unpack_package(const std::filesystem::path& package, const std::filesystem::path& folder);

// True when "Contents/Info.plist" names this program's bundle identifier and `version` as its
// short version string. Throws std::runtime_error when the file cannot be read as a property
// list.
bool bundle_matches(const std::filesystem::path& bundle, std::string_view version);

}  // namespace pennrix::maintenance
