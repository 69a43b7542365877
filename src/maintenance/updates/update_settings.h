// The self-update's build settings: the maker's verification key, the signing context label and
// the bundle identifier (set when the program is configured, see src/maintenance/CMakeLists.txt).
#pragma once

#include <string_view>

namespace pennrix::maintenance {

// base64url text of the Ed25519 public key; empty when the build has none.
std::string_view update_verification_key();
std::string_view signing_context_label();
std::string_view bundle_identifier();

}  // namespace pennrix::maintenance
