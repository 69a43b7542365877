#include "config/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <tuple>

#include "support/test_files.h"

namespace pennrix::config {
namespace {

namespace fs = std::filesystem;
using pennrix::testing::TempDir;
using pennrix::testing::write_file;

const char* const VARIABLES[] = {"PENNRIX_LOCAL_MODE",
                                 "PENNRIX_DEMO_MODE",
                                 "PENNRIX_DATA_DIR",
                                 "TARVEN_DEBUG",
                                 "TARVEN_SECRET_KEY",
                                 "TARVEN_ALLOWED_HOSTS",
                                 "TARVEN_CSRF_TRUSTED_ORIGINS",
                                 "TARVEN_FORCE_SCRIPT_NAME",
                                 "TARVEN_STATIC_URL",
                                 "TARVEN_MEDIA_URL",
                                 "TARVEN_NTFY_URL",
                                 "TARVEN_SESSION_COOKIE_SECURE",
                                 "TARVEN_CSRF_COOKIE_SECURE",
                                 "TARVEN_HSTS_SECONDS",
                                 "PENNRIX_UPDATE_FEED_URL",
                                 "PENNRIX_ALLOW_INSECURE_UPDATES",
                                 "XDG_DATA_HOME",
                                 "POSTGRES_DB",
                                 "POSTGRES_USER",
                                 "POSTGRES_PASSWORD",
                                 "POSTGRES_HOST",
                                 "POSTGRES_PORT"};

// Every test starts from an environment without our variables and a fresh data folder.
class SettingsTest : public ::testing::Test {
  protected:
    // Clearing comes first because the shell or build job that starts the tests may have some of
    // these variables set.
    void SetUp() override {
        for (const char* name : VARIABLES)
            unsetenv(name);
        // The fixture names the subfolder "daten" without creating it, so a test can see that
        // loading does.
        setenv("PENNRIX_DATA_DIR", (m_dir.path() / "daten").c_str(), 1);
    }
    // Values set with setenv outlive the fixture object, so they are removed here for whatever
    // runs next in the same process.
    void TearDown() override {
        for (const char* name : VARIABLES)
            unsetenv(name);
    }
    // Adds to the environment and overwrites, but removes nothing: a second call in one test
    // builds on the first. An empty value leaves the variable set to an empty string, which
    // several rules treat differently from unset.
    static void set(const std::map<std::string, std::string>& values) {
        for (const auto& [name, value] : values)
            setenv(name.c_str(), value.c_str(), 1);
    }
    TempDir m_dir{"pennrix-settings"};
};

TEST_F(SettingsTest, RefusalsComeInTheirOrder) {
    struct Case {
        std::map<std::string, std::string> env;
        const char* message;
    };
    const Case cases[] = {
        {{{"PENNRIX_DEMO_MODE", "yes"}}, "PENNRIX_DEMO_MODE setzt PENNRIX_LOCAL_MODE=1 voraus."},
        {{{"PENNRIX_DEMO_MODE", "1"}, {"PENNRIX_LOCAL_MODE", ""}},
         "PENNRIX_DEMO_MODE setzt PENNRIX_LOCAL_MODE=1 voraus."},
        {{}, "TARVEN_SECRET_KEY muss in Produktion gesetzt sein"},
        {{{"TARVEN_DEBUG", "1"}}, "TARVEN_SECRET_KEY muss in Produktion gesetzt sein"},
        {{{"TARVEN_SECRET_KEY", ""}}, "TARVEN_SECRET_KEY muss in Produktion gesetzt sein"},
        {{{"TARVEN_SECRET_KEY", "k"}},
         "Pennrix (local-app) läuft nur mit PENNRIX_LOCAL_MODE=1 – es gibt keinen Login."},
        // The database settings come after both refusals.
        {{{"TARVEN_DEBUG", "1"}, {"POSTGRES_PORT", "x"}},
         "TARVEN_SECRET_KEY muss in Produktion gesetzt sein"},
        {{{"TARVEN_SECRET_KEY", "k"}, {"POSTGRES_PORT", "x"}},
         "Pennrix (local-app) läuft nur mit PENNRIX_LOCAL_MODE=1 – es gibt keinen Login."},
        {{{"PENNRIX_LOCAL_MODE", "1"}, {"TARVEN_HSTS_SECONDS", "viel"}}, nullptr},
        {{{"PENNRIX_LOCAL_MODE", "1"}, {"TARVEN_HSTS_SECONDS", "-5"}}, nullptr},
    };
    for (const Case& c : cases) {
        for (const char* name : VARIABLES)
            unsetenv(name);
        setenv("PENNRIX_DATA_DIR", (m_dir.path() / "daten").c_str(), 1);
        set(c.env);
        try {
            load_settings();
            ADD_FAILURE() << "not refused: " << (c.message ? c.message : "HSTS");
        } catch (const ConfigRefused& refusal) {
            if (c.message) {
                EXPECT_EQ(std::string(refusal.what()), c.message);
            } else {
                EXPECT_NE(std::string(refusal.what()).find("TARVEN_HSTS_SECONDS"),
                          std::string::npos);
            }
        }
    }
}

// Upper and lower case are treated alike, but a blank is not trimmed: " 1" is false.
TEST_F(SettingsTest, BooleanRule) {
    const std::pair<const char*, bool> cases[] = {
        {"1", true},  {"on", true}, {"Yes", true}, {"TRUE", true}, {"true", true}, {"2", false},
        {"y", false}, {"", false},  {" 1", false}, {"0", false},   {"off", false}};
    for (const auto& [value, expected] : cases) {
        setenv("TARVEN_DEBUG", value, 1);
        // The default passed in is the opposite of the expected result, so returning the default
        // by mistake cannot pass. It also shows that unknown or empty text means false: "2" gives
        // false although the default is true.
        EXPECT_EQ(env_bool("TARVEN_DEBUG", !expected), expected) << "'" << value << "'";
    }
    // With the variable unset, the default decides.
    unsetenv("TARVEN_DEBUG");
    EXPECT_TRUE(env_bool("TARVEN_DEBUG", true));
    EXPECT_FALSE(env_bool("TARVEN_DEBUG", false));
}

TEST_F(SettingsTest, ListRule) {
    // Splitting gives "a", " ", "b" and ""; the blank and the empty piece are dropped.
    setenv("TARVEN_ALLOWED_HOSTS", "a, ,b,", 1);
    EXPECT_EQ(env_list("TARVEN_ALLOWED_HOSTS", "x"), (std::vector<std::string>{"a", "b"}));
    // Set but empty means an empty list, not the default.
    setenv("TARVEN_ALLOWED_HOSTS", "", 1);
    EXPECT_TRUE(env_list("TARVEN_ALLOWED_HOSTS", "localhost,127.0.0.1").empty());
    unsetenv("TARVEN_ALLOWED_HOSTS");
    EXPECT_EQ(env_list("TARVEN_ALLOWED_HOSTS", "localhost,127.0.0.1"),
              (std::vector<std::string>{"localhost", "127.0.0.1"}));
}

// Outer blanks and slashes are stripped and one leading slash is put in front: " /app/ " becomes
// "/app", while the inner slash of "a/b/" stays. If nothing is left, as with " / ", the result is
// the same as for an unset variable.
TEST_F(SettingsTest, ScriptNamePrefixRule) {
    const std::pair<std::optional<std::string_view>, std::optional<std::string>> cases[] = {
        {std::nullopt, std::nullopt}, {"", std::nullopt}, {"/", std::nullopt}, {"  ", std::nullopt},
        {" / ", std::nullopt},        {"app", "/app"},    {"/app/", "/app"},   {" /app/ ", "/app"},
        {"//app//", "/app"},          {"a/b/", "/a/b"},   {"//", std::nullopt}};
    for (const auto& [value, expected] : cases) {
        EXPECT_EQ(normalize_script_name(value), expected) << (value ? *value : "<unset>");
    }
}

TEST_F(SettingsTest, LocalModeCreatesDataFolderAndKeepsItsKey) {
    set({{"PENNRIX_LOCAL_MODE", "1"}});
    const Settings first = load_settings();
    const fs::path key_file = m_dir.path() / "daten" / "secret_key";
    EXPECT_TRUE(fs::is_directory(m_dir.path() / "daten" / "media"));
    EXPECT_EQ(first.data_dir, m_dir.path() / "daten");
    EXPECT_EQ(first.database_path, m_dir.path() / "daten" / "pennrix.sqlite3");
    ASSERT_TRUE(fs::exists(key_file));
    // 67 characters is the length of 50 bytes in base64url without padding: 400 bits at 6 bits
    // each, rounded up. The alphabet checked next is the base64url one.
    EXPECT_EQ(first.secret_key.size(), 67u);
    EXPECT_EQ(first.secret_key.find_first_not_of(
                  "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
              std::string::npos);
    struct stat info {};
    ASSERT_EQ(::stat(key_file.c_str(), &info), 0);
    // The mask drops the file type bits; what remains must be read and write for the owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // The second load has to find the stored key. After the file is removed a new key appears, so
    // the first was not merely remembered in the process.
    EXPECT_EQ(load_settings().secret_key, first.secret_key);
    fs::remove(key_file);
    EXPECT_NE(load_settings().secret_key, first.secret_key);

    // A configured key wins and leaves the file alone.
    set({{"TARVEN_SECRET_KEY", "geheim"}});
    EXPECT_EQ(load_settings().secret_key, "geheim");
}

// Blanks and a line end count as no key, so a full new key is generated instead of a blank one
// being used.
TEST_F(SettingsTest, EmptyKeyFileIsReplaced) {
    set({{"PENNRIX_LOCAL_MODE", "1"}});
    write_file(m_dir.path() / "daten" / "secret_key", "  \n");
    EXPECT_EQ(load_settings().secret_key.size(), 67u);
}

// Secure cookies and HSTS come on by default in demo mode, and debug mode turns them off again.
TEST_F(SettingsTest, SecureDefaultFollowsTheModes) {
    struct Case {
        std::map<std::string, std::string> env;
        bool secure;
        long long hsts;
    };
    // 31536000 is 365 days of 86400 seconds. The last row shows that explicit values override one
    // by one: HSTS drops to 60 and the session cookie loses its flag, while the CSRF cookie stays
    // secure.
    const Case cases[] = {
        {{{"PENNRIX_LOCAL_MODE", "1"}}, false, 0},
        {{{"PENNRIX_LOCAL_MODE", "1"}, {"PENNRIX_DEMO_MODE", "1"}}, true, 31536000},
        {{{"PENNRIX_LOCAL_MODE", "1"}, {"PENNRIX_DEMO_MODE", "1"}, {"TARVEN_DEBUG", "1"}},
         false,
         0},
        {{{"TARVEN_DEBUG", "1"}, {"TARVEN_SECRET_KEY", "k"}}, false, 0},
        {{{"PENNRIX_LOCAL_MODE", "1"},
          {"PENNRIX_DEMO_MODE", "1"},
          {"TARVEN_HSTS_SECONDS", "60"},
          {"TARVEN_SESSION_COOKIE_SECURE", "0"}},
         true,
         60},
    };
    for (const Case& c : cases) {
        for (const char* name : VARIABLES)
            unsetenv(name);
        setenv("PENNRIX_DATA_DIR", (m_dir.path() / "daten").c_str(), 1);
        set(c.env);
        const Settings settings = load_settings();
        EXPECT_EQ(settings.secure_default, c.secure);
        EXPECT_EQ(settings.csrf_cookie_secure, c.secure);
        // The one row that sets this variable sets it to "0", so its presence alone means false. A
        // row setting it to "1" would need a different expectation here.
        EXPECT_EQ(settings.session_cookie_secure,
                  c.secure && !c.env.count("TARVEN_SESSION_COOKIE_SECURE"));
        EXPECT_EQ(settings.hsts_seconds, c.hsts);
    }
}

// A relative URL gets the script name in front, so "static/" becomes "/app/static/"; "/app/media/"
// already starts with a slash and stays as it is.
TEST_F(SettingsTest, WebSettingsAndUrls) {
    set({{"PENNRIX_LOCAL_MODE", "1"},
         {"TARVEN_FORCE_SCRIPT_NAME", "app/"},
         {"TARVEN_STATIC_URL", "static/"},
         {"TARVEN_MEDIA_URL", "/app/media/"},
         {"TARVEN_NTFY_URL", "https://ntfy.example/t"}});
    Settings settings = load_settings();
    EXPECT_EQ(settings.script_name, "/app");
    EXPECT_EQ(settings.static_url, "/app/static/");
    EXPECT_EQ(settings.media_url, "/app/media/");
    EXPECT_EQ(settings.static_file_url("grades/brand/pennrix-icon-192.png"),
              "/app/static/grades/brand/pennrix-icon-192.png");
    EXPECT_EQ(settings.allowed_hosts, (std::vector<std::string>{"localhost", "127.0.0.1"}));
    EXPECT_TRUE(settings.notifications_enabled());
    EXPECT_FALSE(settings.update_feed_url.empty());

    set({{"TARVEN_DEBUG", "yes"}, {"TARVEN_FORCE_SCRIPT_NAME", ""}});
    settings = load_settings();
    // The notification URL is still set from the first call, so debug mode is what switches
    // notifications off. With the script name now empty, "static/" resolves to "/static/".
    EXPECT_FALSE(settings.notifications_enabled());
    EXPECT_EQ(settings.static_url, "/static/");
}

TEST_F(SettingsTest, DevelopmentModeUsesTheProgramFolderAndPostgres) {
    set({{"TARVEN_DEBUG", "1"},
         {"TARVEN_SECRET_KEY", "schluessel"},
         {"POSTGRES_PASSWORD", "streng-geheim"}});
    const Settings settings = load_settings();
    EXPECT_FALSE(settings.local_mode);
    EXPECT_EQ(settings.data_dir, settings.program_dir);
    EXPECT_EQ(settings.media_root, settings.program_dir / "media");
    EXPECT_EQ(settings.static_root, settings.program_dir / "staticfiles");
    EXPECT_EQ(settings.secret_key, "schluessel");
    EXPECT_TRUE(settings.update_feed_url.empty());
    // PENNRIX_DATA_DIR belongs to local mode: nothing is created there, no key file anywhere.
    EXPECT_FALSE(fs::exists(m_dir.path() / "daten"));
    EXPECT_FALSE(fs::exists(settings.program_dir / "secret_key"));
    ASSERT_TRUE(settings.postgres);
    EXPECT_EQ(settings.postgres->password, "streng-geheim");
    // What messages and the console show of the server leaves the password out.
    EXPECT_EQ(settings.postgres->description(), "tessary@localhost:5432/tessary");

    set({{"PENNRIX_LOCAL_MODE", "1"}, {"POSTGRES_HOST", "db"}});
    EXPECT_FALSE(load_settings().postgres);
}

TEST_F(SettingsTest, PostgresVariables) {
    struct Case {
        std::map<std::string, std::string> env;
        std::optional<PostgresSettings> expected;  // none: refused
    };
    const PostgresSettings defaults;
    PostgresSettings all_set;
    all_set.database = "noten";
    all_set.user = "lehrerin";
    all_set.password = "pw mit ' und \\";
    all_set.host = "/tmp/pg sock";
    all_set.port = "65535";
    PostgresSettings lowest_port;
    lowest_port.port = "1";
    const Case cases[] = {
        {{}, defaults},
        {{{"POSTGRES_DB", "noten"},
          {"POSTGRES_USER", "lehrerin"},
          {"POSTGRES_PASSWORD", "pw mit ' und \\"},
          {"POSTGRES_HOST", "/tmp/pg sock"},
          {"POSTGRES_PORT", "65535"}},
         all_set},
        // Empty counts as unset: no empty password is sent, the defaults stay.
        {{{"POSTGRES_PASSWORD", ""}, {"POSTGRES_HOST", ""}, {"POSTGRES_PORT", ""}}, defaults},
        {{{"POSTGRES_PORT", "1"}}, lowest_port},
        {{{"POSTGRES_PORT", "0"}}, std::nullopt},
        {{{"POSTGRES_PORT", "65536"}}, std::nullopt},
        {{{"POSTGRES_PORT", "-5"}}, std::nullopt},
        {{{"POSTGRES_PORT", "54x"}}, std::nullopt},
        {{{"POSTGRES_PORT", "99999999999999999999"}}, std::nullopt},
    };
    for (const Case& c : cases) {
        for (const char* name : VARIABLES)
            unsetenv(name);
        set({{"TARVEN_DEBUG", "1"}, {"TARVEN_SECRET_KEY", "k"}});
        set(c.env);
        const std::string label = c.env.count("POSTGRES_PORT") ? c.env.at("POSTGRES_PORT") : "-";
        if (!c.expected) {
            try {
                load_settings();
                ADD_FAILURE() << "not refused: " << label;
            } catch (const ConfigRefused& refusal) {
                EXPECT_EQ(std::string(refusal.what()),
                          "POSTGRES_PORT muss eine ganze Zahl von 1 bis 65535 sein (gesetzt ist „" +
                              label + "“).");
            }
            continue;
        }
        const Settings settings = load_settings();
        ASSERT_TRUE(settings.postgres) << label;
        const PostgresSettings& read = *settings.postgres;
        const PostgresSettings& expected = *c.expected;
        EXPECT_EQ(std::tie(read.database, read.user, read.password, read.host, read.port),
                  std::tie(expected.database, expected.user, expected.password, expected.host,
                           expected.port))
            << label;
    }
}

}  // namespace
}  // namespace pennrix::config
