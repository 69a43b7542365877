// App bundles, signed packages and a local package server for the self-update tests.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/crypto.h"
#include "core/files.h"
#include "local_http_server.h"
#include "maintenance/updates/update_settings.h"
#include "support/test_files.h"
#include "tools/release/release_signing.h"

namespace pennrix::maintenance::testing {

// Both values are inserted without XML escaping, so they must not contain characters such as "<"
// or "&".
inline std::string info_plist(const std::string& identifier, const std::string& version) {
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict>
<key>CFBundleIdentifier</key><string>)" +
           identifier + R"(</string>
<key>CFBundleShortVersionString</key><string>)" +
           version + R"(</string>
</dict></plist>
)";
}

// "<folder>/Pennrix.app" with an executable and an Info.plist.
inline std::filesystem::path make_bundle(
    const std::filesystem::path& folder, const std::string& version,
    const std::string& identifier = std::string(bundle_identifier())) {
    const auto bundle = folder / "Pennrix.app";
    pennrix::testing::write_file(bundle / "Contents/MacOS/Pennrix", "#!/bin/sh\nexit 0\n");
    // The self-update test expects this executable bit to be there again after packing and
    // unpacking.
    std::filesystem::permissions(bundle / "Contents/MacOS/Pennrix",
                                 std::filesystem::perms::owner_all);
    pennrix::testing::write_file(bundle / "Contents/Info.plist", info_plist(identifier, version));
    return bundle;
}

inline std::string test_private_key() {
    return pennrix::testing::read_file(PENNRIX_TEST_KEY_FILE);
}

// A feed server that offers one package; the status record a check of it would give.
class PackageFeed {
  public:
    PackageFeed() {
        // The package is looked up at each request, so a later offer takes effect without a
        // restart of the server.
        m_server.routes().Get("/Pennrix.zip",
                              [this](const httplib::Request&, httplib::Response& response) {
                                  response.set_content(m_package, "application/zip");
                              });
        m_server.start();
    }
    // Takes no lock against the route above, so call it only while no download is running. Status
    // records made earlier keep the digest of the previous package.
    void offer(std::string package) { m_package = std::move(package); }
    const std::string& package() const { return m_package; }

    // A status for `version` whose digest and signature match the package unless overridden.
    nlohmann::ordered_json status(const std::string& version, std::string digest = "",
                                  std::string signature = "") const {
        // The digest is settled first because the signature covers it. A digest passed in is
        // signed as given, which yields a record with a valid signature that does not fit the
        // package. A signature passed in, such as "kaputt", is kept unchanged.
        if (digest.empty())
            digest = core::sha256_hex(m_package);
        if (signature.empty())
            signature = release::sign_update(test_private_key(), version, digest);
        // Each inner pair starts with a string, so the JSON library builds an object from the
        // list, and ordered_json keeps the keys in this order.
        return {{"available", true},
                {"latest_version", version},
                {"url", "https://x/Pennrix.dmg"},
                {"package_url", m_server.url("/Pennrix.zip")},
                {"sha256", digest},
                {"signature", signature}};
    }
    // Lets a test add routes of its own, as the slow download does with "/langsam.zip".
    LocalHttpServer& server() { return m_server; }

  private:
    LocalHttpServer m_server;
    std::string m_package;
};

// The ZIP package of a bundle made by `make_bundle`.
inline std::string package_of(const std::string& version,
                              const std::string& identifier = std::string(bundle_identifier())) {
    pennrix::testing::TempDir folder{"pennrix-package"};
    // The bundle is named Pennrix.app whatever the identifier, so a foreign identifier shows only
    // in its Info.plist.
    const auto bundle = make_bundle(folder.path(), version, identifier);
    release::pack_bundle(bundle, folder.path() / "package.zip");
    // The bytes are read into the result before the temporary folder goes out of scope.
    return pennrix::testing::read_file(folder.path() / "package.zip");
}

}  // namespace pennrix::maintenance::testing
