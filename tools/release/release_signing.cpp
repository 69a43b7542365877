/*
 * Creates Ed25519 keys, zips a bundle and produces the signed feed document for a release. Private
 * keys are passed around as PEM text and parsed again for each use, while public keys and
 * signatures come out as base64url text. feed_for hashes the finished package, has sign_update
 * sign the version with that digest, and checks the result before it returns the JSON. The package
 * must therefore be complete before the feed is made, and changing it afterwards calls for a new
 * feed.
 */
#include "tools/release/release_signing.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <vector>

#include "core/crypto.h"
#include "core/files.h"
#include "core/zip_archive.h"
#include "maintenance/updates/update_signature.h"

namespace pennrix::release {

namespace fs = std::filesystem;

namespace {

using KeyPointer = std::unique_ptr<EVP_PKEY, void (*)(EVP_PKEY*)>;

// Parses the PEM text straight from the caller's memory, which the BIO refers to without copying.
// The PEM reader accepts other kinds of key too, such as RSA, so the type is checked here: the
// callers size their buffers for Ed25519.
KeyPointer read_private_key(std::string_view pem) {
    std::unique_ptr<BIO, int (*)(BIO*)> input(
        BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), BIO_free);
    KeyPointer key(PEM_read_bio_PrivateKey(input.get(), nullptr, nullptr, nullptr), EVP_PKEY_free);
    if (!key || EVP_PKEY_id(key.get()) != EVP_PKEY_ED25519)
        throw std::runtime_error("not an Ed25519 private key in PEM form");
    return key;
}

}  // namespace

std::string generate_private_key() {
    std::unique_ptr<EVP_PKEY_CTX, void (*)(EVP_PKEY_CTX*)> context(
        EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr), EVP_PKEY_CTX_free);
    EVP_PKEY* raw = nullptr;
    // These OpenSSL calls report failure as 0 or as a negative number, so the result is compared
    // with 1 and not tested for truth.
    if (!context || EVP_PKEY_keygen_init(context.get()) != 1 ||
        EVP_PKEY_keygen(context.get(), &raw) != 1)
        throw std::runtime_error("key generation failed");
    KeyPointer key(raw, EVP_PKEY_free);
    std::unique_ptr<BIO, int (*)(BIO*)> output(BIO_new(BIO_s_mem()), BIO_free);
    // No cipher is given, so the PEM text is not encrypted and read_private_key can parse it
    // without a passphrase.
    PEM_write_bio_PrivateKey(output.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr);
    char* data = nullptr;
    // data points into the buffer owned by output, so the text is copied into the result before
    // output is freed.
    const long length = BIO_get_mem_data(output.get(), &data);
    return std::string(data, static_cast<std::size_t>(length));
}

std::string public_key_of(std::string_view private_key_pem) {
    const KeyPointer key = read_private_key(private_key_pem);
    // A raw Ed25519 public key has 32 bytes. length goes in as the room available and comes back
    // as the number of bytes written.
    std::string raw(32, '\0');
    std::size_t length = raw.size();
    if (EVP_PKEY_get_raw_public_key(key.get(), reinterpret_cast<unsigned char*>(raw.data()),
                                    &length) != 1)
        throw std::runtime_error("no public key");
    raw.resize(length);
    return core::base64url_encode(raw);
}

std::string sign_update(std::string_view private_key_pem, std::string_view version,
                        std::string_view sha256_hex) {
    const KeyPointer key = read_private_key(private_key_pem);
    // These bytes must be exactly the ones signature_is_valid_for_key expects, which is why the
    // message comes from the maintenance code and is not put together here.
    const std::string message = maintenance::signed_message(version, sha256_hex);
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    std::string signature(64, '\0');
    std::size_t length = signature.size();
    // The digest argument stays null because Ed25519 does its own hashing. OpenSSL also wants the
    // whole message in one call for this key type, so there are no update steps.
    if (EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
        EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &length,
                       reinterpret_cast<const unsigned char*>(message.data()), message.size()) != 1)
        throw std::runtime_error("signing failed");
    signature.resize(length);
    return core::base64url_encode(signature);
}

void pack_bundle(const fs::path& bundle, const fs::path& package) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(bundle)) {
        if (entry.is_regular_file())
            files.push_back(entry.path());
    }
    // Directory iteration has no fixed order; sorting gives the archive the same order of entries
    // on every run.
    std::sort(files.begin(), files.end());
    core::ZipWriter zip(package);
    // Entry names are relative to the folder above the bundle, so they keep the bundle's own name:
    // "out/Pennrix.app/a" is stored as "Pennrix.app/a".
    const fs::path root = bundle.parent_path();
    for (const fs::path& file : files)
        zip.add_file(file.lexically_relative(root).generic_string(), file);
    zip.close();
}

nlohmann::ordered_json feed_for(const Release& release, const fs::path& package,
                                std::string_view private_key_pem,
                                std::string_view expected_public_key) {
    const auto bytes = core::read_file_bytes(package);
    if (!bytes)
        throw std::runtime_error("cannot read " + package.string());
    const std::string digest = core::sha256_hex(*bytes);
    const std::string signature = sign_update(private_key_pem, release.version, digest);
    // An empty expected key skips this check. Otherwise the new signature is verified at once, so
    // signing with the wrong private key ends in an error and not in a feed that the program would
    // refuse.
    if (!expected_public_key.empty() &&
        !maintenance::signature_is_valid_for_key(expected_public_key, release.version, digest,
                                                 signature))
        throw std::runtime_error("the key does not match the program's verification key");
    return {{"version", release.version},
            {"url", release.url},
            {"package_url", release.package_url},
            {"sha256", digest},
            {"signature", signature},
            {"notes", release.notes}};
}

}  // namespace pennrix::release
