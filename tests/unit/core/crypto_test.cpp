/*
 * Checks the hashing, encoding, random text and comparison helpers against published digests and
 * against properties that hold for any input, such as a decode undoing its encode.
 */
#include "core/crypto.h"

#include <gtest/gtest.h>

namespace pennrix::core {
namespace {

// The HMAC is compared in base64url so a mismatch prints as readable text. Its expected bytes
// contain a zero, hence the explicit length of 32.
TEST(Crypto, KnownDigests) {
    EXPECT_EQ(md5_hex("abc"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(sha256_hex("abc"),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // RFC 4231, test case 2.
    EXPECT_EQ(base64url_encode(hmac_sha256("Jefe", "what do ya want for nothing?")),
              base64url_encode(std::string(
                  "\x5b\xdc\xc1\x46\xbf\x60\x75\x4e\x6a\x04\x24\x26\x08\x95\x75\xc7\x5a\x00\x3f"
                  "\x08\x9d\x27\x39\x83\x9d\xec\x58\xb9\x64\xec\x38\x43",
                  32)));
}

TEST(Crypto, Base64UrlRoundTripsEveryLength) {
    // Lengths 0 to 70 cover the three possible remainders modulo 3, where the encoding ends
    // differently.
    const std::string bytes = random_bytes(70);
    for (std::size_t length = 0; length <= bytes.size(); ++length) {
        const std::string part = bytes.substr(0, length);
        const std::string text = base64url_encode(part);
        EXPECT_EQ(text.find_first_of("+/="), std::string::npos);
        EXPECT_EQ(base64url_decode(text), part) << length;
    }
    EXPECT_EQ(base64url_encode(random_bytes(50)).size(), 67u);
}

// "a" is too short for one byte; padding and the "+" and "/" of ordinary base64 are refused too.
TEST(Crypto, Base64UrlRejectsMalformedText) {
    for (const char* text : {"a", "ab+c", "ab/c", "ab=c", "abc=", "A\n", "AB"}) {
        // "AB" carries non-zero leftover bits and is not the encoding of any byte string.
        EXPECT_FALSE(base64url_decode(text).has_value()) << text;
    }
}

TEST(Crypto, RandomAlphanumericUsesOnlyLettersAndDigits) {
    const std::string text = random_alphanumeric(500);
    ASSERT_EQ(text.size(), 500u);
    EXPECT_EQ(
        text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"),
        std::string::npos);
    // With 62 to the power of 20 possible texts, a chance match is practically excluded.
    EXPECT_NE(random_alphanumeric(20), random_alphanumeric(20));
}

TEST(Crypto, ConstantTimeEquals) {
    EXPECT_TRUE(constant_time_equals("token", "token"));
    EXPECT_FALSE(constant_time_equals("token", "tokem"));
    EXPECT_FALSE(constant_time_equals("token", "token2"));
}

}  // namespace
}  // namespace pennrix::core
