/*
 * Runs check_now and check_on_startup against a local HTTP server and compares the status records
 * they produce, the requests the server saw and the status file on disk. The fixture's feed route
 * answers with whatever m_feed and m_status hold when a request arrives, so a test sets those
 * members and then starts a check. The settings point the data directory at a temporary directory,
 * which ties update_status_path and cached_status to files of the current test. The tests cover
 * usable and rejected feeds, redirects, failures and the age of the stored record that decides
 * whether a start-up check fetches.
 */
#include "maintenance/updates/update_check.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "core/date_time.h"
#include "local_http_server.h"
#include "maintenance/updates/update_status.h"
#include "support/test_files.h"

namespace pennrix::maintenance {
namespace {

using nlohmann::ordered_json;
using testing::LocalHttpServer;

class UpdateCheckTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The handler captures this and reads both members on each request, so a change made after
        // the server has started shows in the next answer.
        m_server.routes().Get("/updates/latest.json",
                              [this](const httplib::Request&, httplib::Response& response) {
                                  response.status = m_status;
                                  response.set_content(m_feed, "application/json");
                              });
        // A check that starts here is sent on to the feed route and therefore reaches the server
        // twice.
        m_server.routes().Get("/umgezogen.json",
                              [](const httplib::Request&, httplib::Response& response) {
                                  response.set_redirect("/updates/latest.json");
                              });
        m_server.start();
        m_settings.data_dir = m_dir.path();
        m_settings.update_feed_url = m_server.url("/updates/latest.json");
    }

    // Sets the feed and the insecure flag on each call, so neither carries over from the case
    // before. It leaves m_status and update_feed_url alone: a test that changes them keeps them
    // for its later calls.
    ordered_json check(const std::string& feed, bool insecure = false) {
        m_feed = feed;
        m_settings.allow_insecure_update_urls = insecure;
        return check_now(m_settings);
    }

    pennrix::testing::TempDir m_dir{"pennrix-update-check"};
    LocalHttpServer m_server;
    config::Settings m_settings;
    std::string m_feed = "{}";
    int m_status = 200;
};

TEST_F(UpdateCheckTest, FeedsBecomeStatusRecords) {
    // 100 characters more than the 2000 that the "long notes" case expects to remain.
    const std::string long_notes(2100, 'n');
    struct Case {
        const char* label;
        std::string feed;
        bool insecure;
        ordered_json expected;  // without "checked_at" and "current_version"
    };
    // Without an offer the expected record stops after latest_version, and a feed without a
    // version lacks that key too. With an offer, url and notes are present, and absent or null
    // notes become an empty string. An http package_url drops the package keys but leaves the
    // offer available. The scheme test is case-sensitive, so HTTPS in capitals counts as no https
    // address. The first case also shows trimming and the lower-casing of sha256.
    const std::vector<Case> cases{
        {"newer with package",
         R"({"version": " 9.0.0 ", "url": "https://x/Pennrix.dmg", "notes": "Neu",
             "package_url": " https://x/p.zip ", "sha256": " ABCDEF ", "signature": " sig ",
             "other": 1})",
         false,
         {{"available", true},
          {"latest_version", "9.0.0"},
          {"url", "https://x/Pennrix.dmg"},
          {"notes", "Neu"},
          {"package_url", "https://x/p.zip"},
          {"sha256", "abcdef"},
          {"signature", "sig"}}},
        {"running version",
         R"({"version": "0.3.2", "url": "https://x"})",
         false,
         {{"available", false}, {"latest_version", "0.3.2"}}},
        {"older version",
         R"({"version": "0.1", "url": "https://x"})",
         false,
         {{"available", false}, {"latest_version", "0.1"}}},
        {"http address",
         R"({"version": "9.0.0", "url": "http://x"})",
         false,
         {{"available", false}, {"latest_version", "9.0.0"}}},
        {"capital HTTPS",
         R"({"version": "9.0.0", "url": "HTTPS://x"})",
         false,
         {{"available", false}, {"latest_version", "9.0.0"}}},
        {"http address allowed",
         R"({"version": "9.0.0", "url": "http://x", "notes": null})",
         true,
         {{"available", true}, {"latest_version", "9.0.0"}, {"url", "http://x"}, {"notes", ""}}},
        {"manual download only",
         R"({"version": "9.0.0", "url": "https://x", "package_url": "http://x/p.zip"})",
         false,
         {{"available", true}, {"latest_version", "9.0.0"}, {"url", "https://x"}, {"notes", ""}}},
        {"long notes",
         R"({"version": "9.0.0", "url": "https://x", "notes": ")" + long_notes + "\"}",
         false,
         {{"available", true},
          {"latest_version", "9.0.0"},
          {"url", "https://x"},
          {"notes", std::string(2000, 'n')}}},
        {"no version", R"({"url": "https://x"})", false, {{"available", false}}},
    };
    for (const Case& c : cases) {
        ordered_json status = check(c.feed, c.insecure);
        // ordered_json keeps insertion order, so begin() is the key that was written first.
        EXPECT_EQ(status.begin().key(), "checked_at") << c.label;
        EXPECT_TRUE(core::Timestamp::parse_iso8601(status["checked_at"].get<std::string>()))
            << c.label;
        // Tied to the version the program reports; raising it means changing this text and the
        // User-Agent expected in the redirect test.
        EXPECT_EQ(status["current_version"], "0.3.2") << c.label;
        status.erase("checked_at");
        status.erase("current_version");
        // ordered_json compares its members in sequence, so the order of the keys counts here as
        // well as their values.
        EXPECT_EQ(status, c.expected) << c.label << ": " << status.dump();
    }
}

TEST_F(UpdateCheckTest, TheCheckSendsOnlyItsUserAgentAndFollowsRedirects) {
    // Set directly because check() does not touch the address.
    m_settings.update_feed_url = m_server.url("/umgezogen.json");
    const auto status = check(R"({"version": "9.0.0", "url": "https://x"})");
    EXPECT_TRUE(status["available"].get<bool>());
    const auto seen = m_server.seen();
    // The first request is the redirecting address, the second the feed. The headers are checked
    // on the second, which shows that they hold after the redirect as well.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].path, "/updates/latest.json");
    EXPECT_EQ(seen[1].headers.find("User-Agent")->second, "Pennrix/0.3.2");
    EXPECT_EQ(seen[1].headers.count("Cookie"), 0u);
}

TEST_F(UpdateCheckTest, FailuresAreRecordedAndTheStatusFileIsWritten) {
    // Three bodies that fail for different reasons: no JSON at all, JSON that is an array instead
    // of an object, and a string holding a byte that is not valid UTF-8.
    EXPECT_TRUE(check("kein JSON").contains("error"));
    EXPECT_TRUE(check("[1, 2]").contains("error"));
    EXPECT_TRUE(check("\"\xff\"").contains("error"));
    // The body would be a valid offer, so the error here can only come from the status code.
    m_status = 404;
    EXPECT_TRUE(check(R"({"version": "9.0.0", "url": "https://x"})").contains("error"));

    // From here on no feed can be fetched. The record must still say that nothing is available,
    // must leave out latest_version and must keep its error text to at most 200 bytes.
    m_settings.update_feed_url = testing::closed_address();
    const auto offline = check_now(m_settings);
    EXPECT_FALSE(offline["available"].get<bool>());
    EXPECT_FALSE(offline.contains("latest_version"));
    ASSERT_TRUE(offline.contains("error"));
    EXPECT_LE(offline["error"].get<std::string>().size(), 200u);

    // The file holds exactly the returned record, indented by one space per level and with nothing
    // after it. cached_status must read the same record back.
    const std::string file = pennrix::testing::read_file(update_status_path(m_settings));
    EXPECT_EQ(file, offline.dump(1));
    EXPECT_EQ(cached_status(m_settings), offline);
}

TEST_F(UpdateCheckTest, TheStartUpCheckRunsAtMostEveryTwentyHours) {
    // Taken once, so the cases differ by whole hours. They lie an hour to either side of the limit
    // of twenty, and the run time of the test does not matter.
    const auto now = core::Timestamp::now().microseconds_since_epoch;
    auto hours_ago = [now](int hours) {
        // The hours are widened before multiplying, because 21 hours are 75,600,000,000
        // microseconds, which does not fit in 32 bits.
        return core::Timestamp{now - std::int64_t{hours} * 3600 * 1000000}.iso8601_utc();
    };
    struct Case {
        std::string checked_at;
        bool fetches;
    };
    // 19 hours is too recent for a fetch and 21 is old enough. Minus five gives a time in the
    // future, which counts as recent. A text that is no timestamp, or an empty one, leads to a
    // fetch.
    for (const Case& c : {Case{hours_ago(19), false}, Case{hours_ago(21), true},
                          Case{hours_ago(-5), false}, Case{"gestern", true}, Case{"", true}}) {
        pennrix::testing::write_file(update_status_path(m_settings),
                                     ordered_json{{"checked_at", c.checked_at}}.dump());
        // seen() keeps the requests of the earlier cases, so only the difference belongs to this
        // one.
        const auto before = m_server.seen().size();
        check_on_startup(m_settings);
        EXPECT_EQ(m_server.seen().size() - before, c.fetches ? 1u : 0u) << c.checked_at;
    }

    // The status file is removed first, so that its absence afterwards shows that no check ran.
    // The variable holds for the whole process and is unset again before the expectation, or later
    // start-up checks would be switched off too.
    setenv("PENNRIX_NO_UPDATE_CHECK", "1", 1);
    std::filesystem::remove(update_status_path(m_settings));
    check_on_startup(m_settings);
    unsetenv("PENNRIX_NO_UPDATE_CHECK");
    EXPECT_FALSE(std::filesystem::exists(update_status_path(m_settings)));
}

}  // namespace
}  // namespace pennrix::maintenance
