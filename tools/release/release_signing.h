// The maker's side of the update chain: keys, signatures, the package and the feed.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace pennrix::release {

// A new Ed25519 private key in PEM form.
std::string generate_private_key();
// The raw public key of a PEM private key as base64url text (what the program is built with).
std::string public_key_of(std::string_view private_key_pem);
// The base64url signature (without fill characters) of the signed update message.
std::string sign_update(std::string_view private_key_pem, std::string_view version,
                        std::string_view sha256_hex);

// Zips the bundle folder as members "Pennrix.app/..." in path order, keeping permission bits.
void pack_bundle(const std::filesystem::path& bundle, const std::filesystem::path& package);

struct Release {
    std::string version;
    std::string url;          // manual download
    std::string package_url;  // the one-click package
    std::string notes;
};
// The feed document for a release: digest of the package and its signature included; throws
// std::runtime_error when the signature does not verify against `expected_public_key` (when
// given), so a release is never published with the wrong key.
nlohmann::ordered_json feed_for(const Release& release, const std::filesystem::path& package,
                                std::string_view private_key_pem,
                                std::string_view expected_public_key);

}  // namespace pennrix::release
