/*
 * Tests version comparison through is_newer and the reading of the stored status record through
 * cached_status, without any network. The fixture writes raw text to the path that
 * update_status_path gives, so content that is no valid record can be tried as well. Both parts
 * meet in the last test: a stored available flag holds only while latest_version is newer than the
 * running version.
 */
#include "maintenance/updates/update_status.h"

#include <gtest/gtest.h>

#include "maintenance/updates/version_compare.h"
#include "support/test_files.h"

namespace pennrix::maintenance {
namespace {

TEST(VersionCompare, SequencesCompareFromTheLeft) {
    struct Case {
        const char* remote;
        const char* local;
        bool newer;
    };
    // Parts compare as numbers, so 0.3.10 is above 0.3.2, which a text comparison would reverse.
    // With equal beginnings the longer sequence is newer: 1.2.0 beats 1.2. A leading v and outer
    // spaces do not count. The last row has a part too large for 64 bits, which must still compare
    // as larger.
    for (const Case& c :
         {Case{"0.3.10", "0.3.2", true}, Case{"0.3.2", "0.3.10", false}, Case{"1.2.0", "1.2", true},
          Case{"1.2", "1.2.0", false}, Case{"v1.0", "1.0", false}, Case{"1.0", "v1.0", false},
          Case{"0.3.0-beta2", "0.3.1", true}, Case{"0.3.2", "0.3.2", false},
          Case{" 9.0.0 ", "0.3.2", true}, Case{"", "0.3.2", false}, Case{"0.3.x", "0.3.0", false},
          Case{"0.99999999999999999999999", "0.1", true}}) {
        EXPECT_EQ(is_newer(c.remote, c.local), c.newer) << c.remote << " vs " << c.local;
    }
    // With one argument the comparison is against the running version, so these two lines depend
    // on it being 0.3.2.
    EXPECT_TRUE(is_newer("0.3.3"));
    EXPECT_FALSE(is_newer("0.3.2"));
}

class CachedStatusTest : public ::testing::Test {
  protected:
    void SetUp() override { m_settings.data_dir = m_dir.path(); }
    void write(const std::string& content) {
        pennrix::testing::write_file(update_status_path(m_settings), content);
    }
    pennrix::testing::TempDir m_dir{"pennrix-status"};
    config::Settings m_settings;
};

TEST_F(CachedStatusTest, MissingOrBrokenFilesGiveAnEmptyRecord) {
    // Nothing has been written yet, so this is the case of a missing file.
    EXPECT_EQ(cached_status(m_settings), nlohmann::ordered_json::object());
    for (const char* content : {"", "{\"available\": tr", "[1,2]", "\"text\"", "\xff\xfe"}) {
        write(content);
        EXPECT_EQ(cached_status(m_settings), nlohmann::ordered_json::object()) << content;
    }
}

TEST_F(CachedStatusTest, AnOfferThatIsNoLongerNewerIsNotAvailable) {
    write(R"({"checked_at": "2026-10-06T12:05:09+00:00", "available": true,
              "latest_version": "0.2.0", "url": "https://x"})");
    auto status = cached_status(m_settings);
    EXPECT_FALSE(status["available"].get<bool>());
    EXPECT_EQ(status.begin().key(), "checked_at");  // order kept

    write(R"({"available": true, "latest_version": "99.0.0"})");
    EXPECT_TRUE(cached_status(m_settings)["available"].get<bool>());

    // Without latest_version there is nothing to compare, so the stored true is not kept.
    write(R"({"available": true})");
    EXPECT_FALSE(cached_status(m_settings)["available"].get<bool>());
}

}  // namespace
}  // namespace pennrix::maintenance
