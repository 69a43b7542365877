// Cryptographic helpers on OpenSSL: random bytes, Base64url, digests, HMAC.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace pennrix::core {

// Bytes from the operating system's cryptographically secure source; throws std::runtime_error
// when none can be drawn.
std::string random_bytes(std::size_t count);
// Random text of `count` characters from a-z, A-Z and 0-9.
std::string random_alphanumeric(std::size_t count);

// URL-safe Base64 without padding ("-" and "_" instead of "+" and "/").
std::string base64url_encode(std::string_view bytes);
// Gives no value for characters outside the alphabet or an impossible length.
std::optional<std::string> base64url_decode(std::string_view text);

std::string md5_hex(std::string_view bytes);                              // lower-case hexadecimal
std::string sha256_hex(std::string_view bytes);                           // lower-case hexadecimal
std::string hmac_sha256(std::string_view key, std::string_view message);  // raw 32 bytes

// SHA-256 over data that arrives in pieces.
class Sha256 {
  public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;
    void update(std::string_view bytes);
    std::string hex();  // lower-case hexadecimal; call once, at the end

  private:
    struct State;
    std::unique_ptr<State> m_state;
};

// True when `signature` (64 raw bytes) is the Ed25519 signature of `message` under the 32-byte
// raw public key; false for keys or signatures of the wrong length.
bool ed25519_verify(std::string_view public_key, std::string_view message,
                    std::string_view signature);

// Compares in time that does not depend on where the texts differ.
bool constant_time_equals(std::string_view a, std::string_view b);

}  // namespace pennrix::core
