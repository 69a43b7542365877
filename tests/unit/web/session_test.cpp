#include <gtest/gtest.h>

#include <filesystem>

#include "db/connection.h"
#include "db/migrations.h"
#include "support/test_files.h"
#include "web/flash.h"
#include "web/session.h"
#include "web/session_store.h"

namespace pennrix::web {
namespace {

TEST(SessionSigning, DetectsEveryChange) {
    std::string stored = sign_session_data("key-1", "abc", R"({"a":1})");
    EXPECT_EQ(verify_session_data("key-1", "abc", stored), R"({"a":1})");
    // The signature stands before the first colon and the JSON after it. The search must run from
    // the front, since the JSON has colons of its own.
    auto colon = stored.find(':');
    std::string changed_data = stored.substr(0, colon) + R"(:{"a":2})";
    std::string changed_mac = "A" + stored.substr(1);
    // If the signature already began with "A", the swap would change nothing and the text would
    // still verify, so "B" is used then.
    if (changed_mac == stored)
        changed_mac = "B" + stored.substr(1);
    EXPECT_FALSE(verify_session_data("key-1", "abc", changed_data));
    EXPECT_FALSE(verify_session_data("key-1", "abc", changed_mac));
    EXPECT_FALSE(verify_session_data("key-2", "abc", stored));  // a new signing key
    EXPECT_FALSE(verify_session_data("key-1", "abd", stored));  // the row of another session
    EXPECT_FALSE(verify_session_data("key-1", "abc", R"({"a":1})"));
}

class SessionStoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        m_db = db::open_database(m_folder.path() / "test.sqlite3");
        db::migrate(*m_db);
    }

    pennrix::testing::TempDir m_folder{"pennrix-session"};
    std::unique_ptr<db::Connection> m_db;
    SessionStore m_store{"signing-key"};
};

TEST_F(SessionStoreTest, SavesAndLoadsUnderARandomKey) {
    nlohmann::json data = {{"fach", 3}, {"name", "Müller"}};
    std::string key = m_store.save(*m_db, std::nullopt, data);
    EXPECT_EQ(key.size(), 32u);
    EXPECT_EQ(m_store.load(*m_db, key), data);
    EXPECT_FALSE(m_store.load(*m_db, key + "x"));

    // Updating keeps the key; a key the browser invented is never adopted.
    EXPECT_EQ(m_store.save(*m_db, key, {{"fach", 4}}), key);
    EXPECT_EQ(m_store.load(*m_db, key), (nlohmann::json{{"fach", 4}}));
    std::string fresh = m_store.save(*m_db, std::string("invented-by-the-browser"), data);
    EXPECT_NE(fresh, "invented-by-the-browser");
    EXPECT_FALSE(m_store.load(*m_db, "invented-by-the-browser"));

    m_store.remove(*m_db, key);
    EXPECT_FALSE(m_store.load(*m_db, key));
}

TEST_F(SessionStoreTest, TamperedExpiredOrForeignRowsReadAsNoSession) {
    std::string key = m_store.save(*m_db, std::nullopt, {{"fach", 3}});
    // The replacement runs over the whole stored text, so a 3 within the signature changes too.
    // The JSON goes from {"fach":3} to {"fach":4} in any case.
    m_db->exec("UPDATE tarven_sessions SET session_data = replace(session_data, '3', '4')");
    EXPECT_FALSE(m_store.load(*m_db, key));

    std::string expired = m_store.save(*m_db, std::nullopt, {{"a", 1}});
    // Data and signature stay as saved, so only the expiry date can make load refuse this row.
    m_db->exec(
        "UPDATE tarven_sessions SET expire_date = '2000-01-01 00:00:00' WHERE "
        "session_key = '" +
        expired + "'");
    EXPECT_FALSE(m_store.load(*m_db, expired));

    std::string other = m_store.save(*m_db, std::nullopt, {{"a", 1}});
    EXPECT_FALSE(SessionStore("another-key").load(*m_db, other));
}

TEST(SessionObject, LoadsLazilyAndTracksChanges) {
    int loads = 0;
    // Counts its calls and knows the key "good" alone; nullopt reports that nothing is stored
    // under a key.
    auto loader = [&](const std::string& key) -> std::optional<nlohmann::json> {
        ++loads;
        if (key != "good")
            return std::nullopt;
        return nlohmann::json{{"a", 1}};
    };
    Session unused(std::string("good"), loader);
    EXPECT_EQ(loads, 0);

    Session session(std::string("good"), loader);
    ASSERT_NE(session.find("a"), nullptr);
    EXPECT_EQ(session.stored_key(), "good");
    EXPECT_FALSE(session.modified());
    session.erase("missing");
    EXPECT_FALSE(session.modified());
    session.set("b", 2);
    EXPECT_TRUE(session.modified());
    // All the calls on session share a single load, and the unused session above added none.
    EXPECT_EQ(loads, 1);

    // An unknown key gives an empty session and is dropped as well. stored_key is then nullopt,
    // the value for which save picks a new random key.
    Session forged(std::string("forged"), loader);
    EXPECT_TRUE(forged.empty());
    EXPECT_FALSE(forged.stored_key());
}

TEST(FlashMessageStore, KeepsOrderAndLevelsUntilTaken) {
    // Without a key there is nothing to load, so an empty loader will do.
    Session session(std::nullopt, {});
    FlashMessages messages(session);
    messages.success("Gespeichert.");
    messages.error("Fehler <b>");
    messages.info("Hinweis");
    std::vector<FlashMessage> expected = {{MessageLevel::Success, "Gespeichert."},
                                          {MessageLevel::Error, "Fehler <b>"},
                                          {MessageLevel::Info, "Hinweis"}};
    // pending leaves the messages in place and take removes them. After that the session is empty
    // again, so no empty list stays behind in its data.
    EXPECT_EQ(messages.pending(), expected);
    EXPECT_EQ(messages.take(), expected);
    EXPECT_TRUE(messages.take().empty());
    EXPECT_TRUE(session.empty());
}

}  // namespace
}  // namespace pennrix::web
