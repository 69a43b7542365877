// The signature that binds an update's version and package digest to the maker's key.
#pragma once

#include <string>
#include <string_view>

namespace pennrix::maintenance {

// The signing context label, a line feed, the version, a line feed and the digest in lower case;
// no line feed at the end.
std::string signed_message(std::string_view version, std::string_view sha256_hex);

// False without a key, for an empty version, digest or signature, and for a signature that does
// not decode from base64url ("=" fill characters may be left out) or does not verify.
bool signature_is_valid(std::string_view version, std::string_view sha256_hex,
                        std::string_view signature);
// The same against a given base64url key (the maker's tool checks what it signed with this).
bool signature_is_valid_for_key(std::string_view key, std::string_view version,
                                std::string_view sha256_hex, std::string_view signature);

}  // namespace pennrix::maintenance
