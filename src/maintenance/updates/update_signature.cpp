/*
 * Verifies an Ed25519 signature over a short text that joins label, version and package digest, so
 * a signature for one version or package does not fit another.
 */
#include "maintenance/updates/update_signature.h"

#include "core/crypto.h"
#include "core/text.h"
#include "maintenance/updates/update_settings.h"

namespace pennrix::maintenance {

// With label "L", version "1.2" and digest "AB" the result is "L\n1.2\nab". Signer and verifier
// must build exactly these bytes.
std::string signed_message(std::string_view version, std::string_view sha256_hex) {
    return std::string(signing_context_label()) + "\n" + std::string(version) + "\n" +
           core::ascii_lower(sha256_hex);
}

bool signature_is_valid_for_key(std::string_view key, std::string_view version,
                                std::string_view sha256_hex, std::string_view signature) {
    if (key.empty() || version.empty() || sha256_hex.empty() || signature.empty())
        return false;
    // Strips the fill characters, so padded and unpadded signatures reach the decoder in the same
    // form.
    while (!signature.empty() && signature.back() == '=')
        signature.remove_suffix(1);
    const auto raw_key = core::base64url_decode(key);
    const auto raw_signature = core::base64url_decode(signature);
    // Tested before the values are dereferenced below.
    if (!raw_key || !raw_signature)
        return false;
    return core::ed25519_verify(*raw_key, signed_message(version, sha256_hex), *raw_signature);
}

bool signature_is_valid(std::string_view version, std::string_view sha256_hex,
                        std::string_view signature) {
    return signature_is_valid_for_key(update_verification_key(), version, sha256_hex, signature);
}

}  // namespace pennrix::maintenance
