/*
 * Wraps OpenSSL's random source, digests, HMAC and Ed25519 check behind functions that take and
 * return strings, and adds its own Base64url coding. Strings serve as byte containers, so results
 * of random_bytes and hmac_sha256 may hold zero bytes. One-shot digests go through digest_hex,
 * while Sha256 keeps a context between calls for data in pieces; both end in to_hex. Failing to
 * draw random bytes or compute a digest throws, whereas decoding and signature checks report bad
 * input through their return value.
 */
#include "core/crypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <array>
#include <stdexcept>

namespace pennrix::core {

namespace {

constexpr char BASE64URL_ALPHABET[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
constexpr char ALPHANUMERIC[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// Inverse of BASE64URL_ALPHABET: the offsets 26, 52, 62 and 63 must follow the order of that text,
// so 'b' gives 27. The result -1 marks a character outside the alphabet.
int base64url_value(char c) {
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '-')
        return 62;
    if (c == '_')
        return 63;
    return -1;
}

std::string to_hex(const unsigned char* bytes, std::size_t length) {
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(length * 2);
    for (std::size_t i = 0; i < length; ++i) {
        hex += DIGITS[bytes[i] >> 4];
        hex += DIGITS[bytes[i] & 0x0f];
    }
    return hex;
}

std::string digest_hex(const EVP_MD* algorithm, std::string_view bytes) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, algorithm, nullptr) != 1) {
        throw std::runtime_error("Prüfsumme konnte nicht berechnet werden");
    }
    return to_hex(digest.data(), length);
}

}  // namespace

std::string random_bytes(std::size_t count) {
    std::string bytes(count, '\0');
    if (count > 0 &&
        RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), static_cast<int>(count)) != 1) {
        throw std::runtime_error("Keine Zufallszahlen vom Betriebssystem erhalten");
    }
    return bytes;
}

std::string random_alphanumeric(std::size_t count) {
    // 256 % 62 is 8, so LIMIT is 248, four full runs of the alphabet. Bytes 248 to 255 would give
    // 'A' to 'H' a fifth chance and are dropped.
    constexpr std::size_t ALPHABET_SIZE = sizeof(ALPHANUMERIC) - 1;  // 62
    // Rejection sampling keeps every character equally likely.
    constexpr unsigned LIMIT = 256 - (256 % ALPHABET_SIZE);
    std::string text;
    text.reserve(count);
    while (text.size() < count) {
        // Eight spare bytes make up for a few dropped ones; if more were dropped, the outer loop
        // draws again for what is still missing.
        for (unsigned char byte : random_bytes(count - text.size() + 8)) {
            if (byte >= LIMIT)
                continue;
            text += ALPHANUMERIC[byte % ALPHABET_SIZE];
            if (text.size() == count)
                break;
        }
    }
    return text;
}

std::string base64url_encode(std::string_view bytes) {
    std::string text;
    // The exact length, rounded up: 50 bytes give (200 + 2) / 3 = 67 characters.
    text.reserve((bytes.size() * 4 + 2) / 3);
    std::size_t i = 0;
    auto byte = [&](std::size_t index) { return static_cast<unsigned char>(bytes[index]); };
    for (; i + 3 <= bytes.size(); i += 3) {
        unsigned value = (byte(i) << 16) | (byte(i + 1) << 8) | byte(i + 2);
        text += BASE64URL_ALPHABET[(value >> 18) & 63];
        text += BASE64URL_ALPHABET[(value >> 12) & 63];
        text += BASE64URL_ALPHABET[(value >> 6) & 63];
        text += BASE64URL_ALPHABET[value & 63];
    }
    const std::size_t rest = bytes.size() - i;
    // One byte left is 8 bits, spread over two characters with 4 zero bits at the end; two bytes
    // left are 16 bits in three characters with 2 zero bits. base64url_decode insists on these
    // zeros.
    if (rest == 1) {
        unsigned value = byte(i) << 16;
        text += BASE64URL_ALPHABET[(value >> 18) & 63];
        text += BASE64URL_ALPHABET[(value >> 12) & 63];
    } else if (rest == 2) {
        unsigned value = (byte(i) << 16) | (byte(i + 1) << 8);
        text += BASE64URL_ALPHABET[(value >> 18) & 63];
        text += BASE64URL_ALPHABET[(value >> 12) & 63];
        text += BASE64URL_ALPHABET[(value >> 6) & 63];
    }
    return text;
}

std::optional<std::string> base64url_decode(std::string_view text) {
    // One character over a multiple of four carries 6 bits, too few for a byte.
    if (text.size() % 4 == 1)
        return std::nullopt;
    std::string bytes;
    bytes.reserve(text.size() * 3 / 4);
    unsigned buffer = 0;
    int bits = 0;
    for (char c : text) {
        int value = base64url_value(c);
        if (value < 0)
            return std::nullopt;
        // Older bits shift out of the unsigned buffer without harm, as at most 12 are still
        // needed. For "QQ" the buffer is 1040: shifted by 4 it gives 65, the byte 'A', and the 4
        // leftover bits are zero. "QR" leaves a 1 there and is refused.
        buffer = (buffer << 6) | static_cast<unsigned>(value);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes += static_cast<char>((buffer >> bits) & 0xff);
        }
    }
    // Leftover bits must be zero, otherwise two texts would decode to the same bytes.
    if ((buffer & ((1u << bits) - 1)) != 0)
        return std::nullopt;
    return bytes;
}

std::string md5_hex(std::string_view bytes) {
    return digest_hex(EVP_md5(), bytes);
}

std::string sha256_hex(std::string_view bytes) {
    return digest_hex(EVP_sha256(), bytes);
}

std::string hmac_sha256(std::string_view key, std::string_view message) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> mac{};
    unsigned int length = 0;
    HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
         reinterpret_cast<const unsigned char*>(message.data()), message.size(), mac.data(),
         &length);
    return std::string(reinterpret_cast<const char*>(mac.data()), length);
}

// Defined here so that crypto.h needs no OpenSSL header. The unique_ptr frees the context even
// when the Sha256 constructor throws.
struct Sha256::State {
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> context{EVP_MD_CTX_new(), EVP_MD_CTX_free};
};

Sha256::Sha256() : m_state(std::make_unique<State>()) {
    if (!m_state->context || EVP_DigestInit_ex(m_state->context.get(), EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("Prüfsumme konnte nicht berechnet werden");
}

// Stands here because unique_ptr needs the complete State to delete it.
Sha256::~Sha256() = default;

void Sha256::update(std::string_view bytes) {
    if (EVP_DigestUpdate(m_state->context.get(), bytes.data(), bytes.size()) != 1)
        throw std::runtime_error("Prüfsumme konnte nicht berechnet werden");
}

// Finalising closes the context and nothing sets it up again, so neither update nor hex may
// follow.
std::string Sha256::hex() {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(m_state->context.get(), digest.data(), &length) != 1)
        throw std::runtime_error("Prüfsumme konnte nicht berechnet werden");
    return to_hex(digest.data(), length);
}

bool ed25519_verify(std::string_view public_key, std::string_view message,
                    std::string_view signature) {
    constexpr std::size_t KEY_LENGTH = 32;
    constexpr std::size_t SIGNATURE_LENGTH = 64;
    if (public_key.size() != KEY_LENGTH || signature.size() != SIGNATURE_LENGTH)
        return false;
    std::unique_ptr<EVP_PKEY, void (*)(EVP_PKEY*)> key(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                    reinterpret_cast<const unsigned char*>(public_key.data()),
                                    public_key.size()),
        EVP_PKEY_free);
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    // OpenSSL gives null when it rejects the key or has no memory; that counts as not verified
    // instead of throwing.
    if (!key || !context)
        return false;
    // Ed25519 hashes internally: no digest here, and only the one-shot verify works.
    if (EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    return EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature.data()),
                            signature.size(),
                            reinterpret_cast<const unsigned char*>(message.data()),
                            message.size()) == 1;
}

bool constant_time_equals(std::string_view a, std::string_view b) {
    // CRYPTO_memcmp reads the same number of bytes from both sides, so unequal lengths must be
    // answered first.
    if (a.size() != b.size())
        return false;
    return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace pennrix::core
