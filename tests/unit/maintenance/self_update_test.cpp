/*
 * Follows an update from its status record to the unpacked bundle and the install callback. The
 * fixture places an installed 0.3.2 bundle and a data folder in temporary directories and offers a
 * 9.0.0 package from a local server. PackageFeed::status signs whatever package is on offer at
 * that moment, so a test calls offer first and status second. The record then goes to
 * availability, prepare, download or start_in_background. Refusals come back as UpdateFailed or as
 * a reason text, and the phases show up in the m_progress object that the targets share.
 */
#include "maintenance/updates/self_update.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "maintenance/updates/update_signature.h"
#include "update_bundle_fixture.h"

namespace pennrix::maintenance {
namespace {

namespace fs = std::filesystem;
using nlohmann::ordered_json;
using pennrix::testing::read_file;
using pennrix::testing::TempDir;
using testing::package_of;
using testing::PackageFeed;

TEST(UpdateSignature, BindsVersionAndDigestToTheKey) {
    EXPECT_EQ(std::string(update_verification_key()), PENNRIX_TEST_BUILD_KEY);
    const std::string digest = core::sha256_hex("paket");
    const std::string signature =
        release::sign_update(testing::test_private_key(), "9.0.0", digest);
    const std::string key = PENNRIX_TEST_KEY_PUBLIC;
    struct Case {
        std::string version;
        std::string digest;
        std::string signature;
        bool valid;
    };
    // Version and digest are both part of the signed message, so changing either one breaks a
    // signature that was good before. An extra "=" at the end is tolerated, while a signature that
    // has lost its first four characters is refused.
    for (const Case& c :
         {Case{"9.0.0", digest, signature, true}, Case{"9.0.0", digest, signature + "=", true},
          Case{"9.0.1", digest, signature, false},
          Case{"9.0.0", core::sha256_hex("anders"), signature, false},
          Case{"9.0.0", digest, "kaputt", false}, Case{"9.0.0", digest, signature.substr(4), false},
          Case{"", digest, signature, false}, Case{"9.0.0", "", signature, false},
          Case{"9.0.0", digest, "", false}}) {
        EXPECT_EQ(signature_is_valid_for_key(key, c.version, c.digest, c.signature), c.valid)
            << c.version << " " << c.signature;
    }
    EXPECT_FALSE(signature_is_valid_for_key("", "9.0.0", digest, signature));
    // The signed text is the label, the version and the digest on separate lines. The digest is
    // put in lower case, "ABC" becoming "abc", so the spelling of its hex digits does not affect
    // the signature.
    EXPECT_EQ(signed_message("9.0.0", "ABC"),
              std::string(signing_context_label()) + "\n9.0.0\nabc");
}

class SelfUpdateTest : public ::testing::Test {
  protected:
    void SetUp() override {
        m_settings.data_dir = m_data.path();
        // The local feed speaks plain http, which prepare refuses without this setting.
        m_settings.allow_insecure_update_urls = true;
        m_installed = testing::make_bundle(m_programs.path(), "0.3.2");
        m_feed.offer(package_of("9.0.0"));
    }
    // Built anew for each call, so a test can change m_settings and have the next prepare_error
    // see it. Tests that need other limits or callbacks alter their own copy.
    UpdateTarget target() {
        UpdateTarget target{m_settings, m_installed};
        target.progress = &m_progress;
        return target;
    }
    // Turns the expected exception into its text so that it can be compared directly. Exceptions
    // of other types pass through and fail the test.
    std::string prepare_error(const ordered_json& status, UpdateTarget given) {
        try {
            prepare(given, status);
        } catch (const UpdateFailed& failure) {
            return failure.what();
        }
        // Reached only when prepare succeeds. The text matches no expected message, so a missing
        // refusal is readable in the test output.
        return "(kein Fehler)";
    }
    std::string prepare_error(const ordered_json& status) {
        return prepare_error(status, target());
    }

    TempDir m_data{"pennrix-update-data"};
    TempDir m_programs{"pennrix-programs"};
    config::Settings m_settings;
    fs::path m_installed;
    UpdateProgress m_progress;
    PackageFeed m_feed;
};

TEST_F(SelfUpdateTest, AvailabilityNamesTheFirstReasonThatApplies) {
    ordered_json offer = m_feed.status("9.0.0");
    EXPECT_TRUE(availability(target(), offer).possible);
    EXPECT_EQ(availability(target(), offer).reason, "");
    EXPECT_EQ(availability(target(), ordered_json::object()).reason, "Kein Update verfügbar.");
    // The offer itself still stands; only the address for the automatic download is missing.
    ordered_json manual = offer;
    manual.erase("package_url");
    EXPECT_EQ(availability(target(), manual).reason,
              "Für diese Version gibt es nur den manuellen Download.");
    UpdateTarget from_sources{m_settings, std::nullopt};
    EXPECT_EQ(availability(from_sources, offer).reason,
              "Automatische Updates gibt es nur in der installierten Mac-App.");
    // The test program itself is no installed bundle.
    EXPECT_FALSE(running_app_bundle().has_value());
}

TEST_F(SelfUpdateTest, PreparationRefusesEveryBrokenLink) {
    const std::string digest = core::sha256_hex(m_feed.package());
    const std::string other_digest = core::sha256_hex("ein anderes Paket");
    EXPECT_EQ(prepare_error(m_feed.status("9.0.0", digest, "kaputt")),
              "Die digitale Signatur des Updates ist ungültig – abgebrochen.");
    // This record is properly signed and its digest fits the package, so only the comparison with
    // the installed 0.3.2 can refuse it.
    EXPECT_EQ(prepare_error(m_feed.status("0.0.1")),
              "Version 0.0.1 ist nicht neuer als die installierte 0.3.2.");
    // status signs the digest it is given, so the signature check passes here. The mismatch can
    // only show once the package has been downloaded, and that file has to be gone afterwards.
    EXPECT_EQ(prepare_error(m_feed.status("9.0.0", other_digest)),
              "Die Prüfsumme des Downloads stimmt nicht – abgebrochen, nichts wurde geändert.");
    EXPECT_FALSE(fs::exists(m_data.path() / "updates/Pennrix-9.0.0.zip"));

    UpdateTarget small = target();
    // One byte below the real size, the tightest limit that must still refuse the package.
    small.max_package_size = m_feed.package().size() - 1;
    EXPECT_EQ(prepare_error(m_feed.status("9.0.0"), small),
              "Das Update-Paket ist unerwartet groß – abgebrochen.");

    m_settings.allow_insecure_update_urls = false;
    EXPECT_EQ(prepare_error(m_feed.status("9.0.0")),
              "Die Update-Adresse ist nicht verschlüsselt (https) – abgebrochen.");
    m_settings.allow_insecure_update_urls = true;

    const fs::path staging = m_programs.path() / ".Pennrix-9.0.0-update";
    struct Case {
        std::string package;
        std::string message;
    };
    // The status is made after each offer, so signature and digest fit and the refusal has to come
    // from unpacking or from the contents. The second package carries a foreign identifier; the
    // third contains 9.0.1 although the record announces 9.0.0.
    for (const Case& c :
         {Case{"kein ZIP", "Das Update-Paket ließ sich nicht entpacken – abgebrochen."},
          Case{package_of("9.0.0", "org.example.Fremd"),
               "Das Update-Paket passt nicht zu Pennrix – abgebrochen."},
          Case{package_of("9.0.1"), "Das Update-Paket passt nicht zu Pennrix – abgebrochen."}}) {
        m_feed.offer(c.package);
        EXPECT_EQ(prepare_error(m_feed.status("9.0.0")), c.message);
        // A refused package must leave neither the staging folder nor the ZIP behind.
        EXPECT_FALSE(fs::exists(staging));
        EXPECT_FALSE(fs::exists(m_data.path() / "updates/Pennrix-9.0.0.zip"));
    }
    // Nothing of the installed program changed.
    EXPECT_NE(read_file(m_installed / "Contents/Info.plist").find("0.3.2"), std::string::npos);
}

TEST_F(SelfUpdateTest, AValidPackageIsUnpackedNextToTheInstalledBundle) {
    const fs::path new_bundle = prepare(target(), m_feed.status("9.0.0"));
    EXPECT_EQ(new_bundle, m_programs.path() / ".Pennrix-9.0.0-update/Pennrix.app");
    EXPECT_NE(read_file(new_bundle / "Contents/Info.plist").find("9.0.0"), std::string::npos);
    // The executable bit has to survive packing and unpacking, or the new program could not be
    // started.
    const auto permissions = fs::status(new_bundle / "Contents/MacOS/Pennrix").permissions();
    EXPECT_NE(permissions & fs::perms::owner_exec, fs::perms::none);
    EXPECT_FALSE(fs::exists(m_data.path() / "updates/Pennrix-9.0.0.zip"));
    EXPECT_EQ(m_progress.snapshot()["phase"], "unpack");
}

TEST_F(SelfUpdateTest, DownloadProgressCountsUpToTheAnnouncedLength) {
    // 600 KiB, enough to arrive in several pieces and so give progress records between start and
    // end. The content need not be a ZIP, because download only fetches the file and checks its
    // digest.
    const std::string package(614400, 'p');
    m_feed.offer(package);
    std::vector<ordered_json> seen;
    m_progress.set_listener([&seen](const ordered_json& record) { seen.push_back(record); });
    download(target(), m_feed.status("9.0.0")["package_url"].get<std::string>(),
             m_data.path() / "p.zip", core::sha256_hex(package));

    auto first = std::find_if(seen.begin(), seen.end(),
                              [](const ordered_json& r) { return r["phase"] == "download"; });
    ASSERT_NE(first, seen.end());
    EXPECT_EQ((*first)["total"], 614400);
    EXPECT_EQ((*first)["done"], 0);
    // The least that can pass: a start at 0, one value in between, the full length and the verify
    // phase.
    ASSERT_GE(seen.size(), 4u);
    EXPECT_EQ(seen.back()["phase"], "verify");
    const ordered_json& last_download = seen[seen.size() - 2];
    EXPECT_EQ(last_download["done"], 614400);
    int intermediate = 0;
    // Leaves out the first download record and the last two, the full length and "verify". With 0,
    // 200000, 614400, verify only 200000 is examined. The strict comparison also means that the
    // full length is reported just once.
    for (auto it = first + 1; it != seen.end() - 2; ++it) {
        EXPECT_LT((*it)["done"].get<std::uint64_t>(), 614400u);
        ++intermediate;
    }
    EXPECT_GT(intermediate, 0);
    EXPECT_EQ(read_file(m_data.path() / "p.zip"), package);
}

TEST_F(SelfUpdateTest, OneUpdateRunsAtATimeAndFailuresShowInTheProgress) {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<fs::path> installed;
    UpdateTarget recording = target();
    // Takes the place of the real installation and is called from the background run, hence the
    // lock around the shared list.
    recording.install = [&](const fs::path& bundle) {
        std::lock_guard lock(mutex);
        installed.push_back(bundle);
        changed.notify_all();
    };
    // Polls for at most 500 times 10 ms, about five seconds. On a timeout it returns the latest
    // snapshot, and the caller's expectations then report the difference.
    auto wait_for_phase = [&](const char* phase) {
        for (int i = 0; i < 500 && m_progress.snapshot()["phase"] != phase; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return m_progress.snapshot();
    };

    // The start itself succeeds; the bad signature is found later in the background, where the
    // progress is the way to report it.
    ASSERT_TRUE(start_in_background(recording, m_feed.status("9.0.0", "", "kaputt")));
    const ordered_json failed = wait_for_phase("error");
    EXPECT_EQ(failed["error"], "Die digitale Signatur des Updates ist ungültig – abgebrochen.");
    EXPECT_EQ(failed["version"], "9.0.0");

    // A slow package keeps the next run in its download while a second start is refused.
    std::mutex gate;
    gate.lock();
    m_feed.server().routes().Get("/langsam.zip",
                                 [&](const httplib::Request&, httplib::Response& response) {
                                     // Holds the server's answer until the test unlocks the gate,
                                     // so the refusal of the second start does not depend on
                                     // timing.
                                     std::lock_guard wait(gate);
                                     response.set_content(m_feed.package(), "application/zip");
                                 });
    ordered_json slow = m_feed.status("9.0.0");
    // The address can be swapped after signing because the signature covers only version and
    // digest.
    slow["package_url"] = m_feed.server().url("/langsam.zip");
    ASSERT_TRUE(start_in_background(recording, slow));
    // The error of the failed run has to be cleared by the time the new start returns.
    EXPECT_FALSE(m_progress.snapshot().contains("error"));
    EXPECT_FALSE(start_in_background(recording, slow));
    gate.unlock();

    std::unique_lock lock(mutex);
    // The predicate also covers an install that ran before the wait began, whose notification
    // would otherwise be missed.
    ASSERT_TRUE(
        changed.wait_for(lock, std::chrono::seconds(20), [&] { return !installed.empty(); }));
    EXPECT_EQ(installed.size(), 1u);
    EXPECT_EQ(installed[0], m_programs.path() / ".Pennrix-9.0.0-update/Pennrix.app");
    // Read as soon as install has reported, so the test relies on the phase being set before
    // install is called.
    EXPECT_EQ(m_progress.snapshot()["phase"], "restart");
    EXPECT_FALSE(start_in_background(recording, slow));  // the restart is final
}

}  // namespace
}  // namespace pennrix::maintenance
