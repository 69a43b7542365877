// The real pennrix executable: refusals, the first start, a second instance, the window fallback.
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <unistd.h>
#include "db/connection.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <thread>

#include "child_process.h"
#include "config/settings.h"
#include "db/migrations.h"
#include "maintenance/backup/backup_archive.h"
#include "support/test_files.h"

namespace pennrix::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Expected both when another instance is running and when some other program merely holds the
// port.
const char* const SECOND_INSTANCE =
    "Pennrix läuft bereits. Bitte das offene Pennrix-Fenster verwenden – oder Pennrix zuerst "
    "beenden (⌘Q) und dann neu starten.";

// Gives each test its own data folder and a port that was free a moment before, so a launcher
// started here does not meet a Pennrix already running on the machine.
class LauncherTest : public ::testing::Test {
  protected:
    void SetUp() override { m_port = free_port(); }

    // Not created here: the launcher has to make the folder itself unless a test prepares it.
    fs::path data_dir() const { return m_dir.path() / "daten"; }
    // Returns a fresh map each time, which tests may change. As it stands it suppresses the
    // window, the browser and the update check.
    std::map<std::string, std::string> environment() const {
        return {{"PENNRIX_DATA_DIR", data_dir().string()},
                {"PENNRIX_PORT", std::to_string(m_port)},
                {"PENNRIX_NO_WINDOW", "1"},
                {"PENNRIX_NO_BROWSER", "1"},
                {"PENNRIX_NO_UPDATE_CHECK", "1"}};
    }

    TempDir m_dir{"pennrix-launcher"};
    int m_port = 0;
};

TEST_F(LauncherTest, RefusedStartsEndWithStatusOne) {
    struct Case {
        std::map<std::string, std::string> env;
        const char* message;
    };
    const Case cases[] = {
        {{{"PENNRIX_LOCAL_MODE", ""}, {"PENNRIX_DEMO_MODE", "yes"}},
         "PENNRIX_DEMO_MODE setzt PENNRIX_LOCAL_MODE=1 voraus."},
        {{{"PENNRIX_LOCAL_MODE", ""}}, "TARVEN_SECRET_KEY muss in Produktion gesetzt sein"},
        {{{"PENNRIX_LOCAL_MODE", ""}, {"TARVEN_SECRET_KEY", "k"}},
         "Pennrix (local-app) läuft nur mit PENNRIX_LOCAL_MODE=1 – es gibt keinen Login."},
        {{{"PENNRIX_LOCAL_MODE", ""}, {"TARVEN_SECRET_KEY", "k"}, {"TARVEN_DEBUG", "1"}},
         "PostgreSQL"},
        {{{"PENNRIX_LOCAL_MODE", ""},
          {"TARVEN_SECRET_KEY", "k"},
          {"TARVEN_DEBUG", "1"},
          {"POSTGRES_PORT", "70000"}},
         "POSTGRES_PORT muss eine ganze Zahl von 1 bis 65535 sein"},
        {{{"PENNRIX_PORT", "achttausend"}}, "PENNRIX_PORT"},
        {{{"PENNRIX_PORT", "70000"}}, "PENNRIX_PORT"},
        {{{"TARVEN_HSTS_SECONDS", "1 Jahr"}}, "TARVEN_HSTS_SECONDS"},
    };
    for (const Case& c : cases) {
        auto env = environment();
        for (const auto& [name, value] : c.env)
            env[name] = value;
        const ProcessResult result = run_process(PENNRIX_BINARY, env);
        EXPECT_EQ(result.exit_status, 1) << c.message;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        EXPECT_FALSE(fs::exists(data_dir() / "pennrix.sqlite3")) << c.message;
    }
}

TEST_F(LauncherTest, AServerDatabaseThatCannotBeUsedStopsTheStartWithoutThePassword) {
    auto env = environment();
    const fs::path no_server = m_dir.path() / "kein-server";
    env.insert({{"PENNRIX_LOCAL_MODE", ""},
                {"TARVEN_DEBUG", "1"},
                {"TARVEN_SECRET_KEY", "k"},
                {"POSTGRES_HOST", no_server.string()},
                {"POSTGRES_PASSWORD", "streng-geheim"}});
    const ProcessResult result = run_process(PENNRIX_BINARY, env);
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_NE(
        result.err.find("PostgreSQL-Datenbank tessary@" + no_server.string() + ":5432/tessary"),
        std::string::npos)
        << result.err;
    EXPECT_EQ((result.out + result.err).find("streng-geheim"), std::string::npos);
    // Outside local mode the data folder of the local program is never touched.
    EXPECT_FALSE(fs::exists(data_dir()));
}

TEST_F(LauncherTest, AnUnusableKeyFileStopsTheStartWithItsReason) {
    // Stands in for a key that cannot be written (read-only or full disk), also when run as root.
    fs::create_directories(data_dir() / "secret_key");
    const ProcessResult result = run_process(PENNRIX_BINARY, environment());
    EXPECT_EQ(result.exit_status, 1) << result.err;
    EXPECT_NE(result.err.find("secret_key"), std::string::npos) << result.err;
    // The key is therefore settled before the database is created.
    EXPECT_FALSE(fs::exists(data_dir() / "pennrix.sqlite3"));
}

TEST_F(LauncherTest, FirstStartPreparesTheDataFolderAndRefusesASecondInstance) {
    // Planted before the start, so that its absence later shows that the start deleted it.
    write_file(data_dir() / "erstes-passwort.txt", "alt");

    ChildProcess first(PENNRIX_BINARY, environment());
    // Stops the test if the line never comes, because everything below needs a running server.
    ASSERT_TRUE(
        first.wait_for_output("Zum Beenden dieses Fenster schließen oder Strg+C drücken.", 30s));
    EXPECT_TRUE(fs::is_directory(data_dir() / "media"));
    EXPECT_EQ(read_file(data_dir() / "secret_key").size(), 67u);
    // A fixed text: a program that writes a different version fails here, so the two change
    // together.
    EXPECT_EQ(read_file(data_dir() / "app_version"), "0.3.2");
    EXPECT_TRUE(fs::exists(data_dir() / "pennrix.sqlite3"));
    EXPECT_FALSE(fs::exists(data_dir() / "erstes-passwort.txt"));
    EXPECT_TRUE(fs::exists(data_dir() / "staticfiles/grades/brand/pennrix-icon-192.png"));

    httplib::Client client("127.0.0.1", m_port);
    auto manifest = client.Get("/manifest.webmanifest");
    // The result is empty when the connection failed, and must not be dereferenced then.
    ASSERT_TRUE(manifest);
    EXPECT_EQ(manifest->status, 200);

    // Nothing is asked of the first instance between the two reads, so a difference would point to
    // the second one, which has to give up before it touches the data.
    const std::string database_before = read_file(data_dir() / "pennrix.sqlite3");
    const ProcessResult second = run_process(PENNRIX_BINARY, environment());
    EXPECT_EQ(second.exit_status, 1);
    EXPECT_NE(second.err.find(SECOND_INSTANCE), std::string::npos) << second.err;
    EXPECT_EQ(read_file(data_dir() / "pennrix.sqlite3"), database_before);

    first.send_signal(SIGINT);
    // The output is checked only after the end, when all of it has been collected.
    const ProcessResult result = first.finish(15s);
    EXPECT_EQ(result.exit_status, 0) << result.err;
    const std::string address = "http://127.0.0.1:" + std::to_string(m_port) + "/";
    EXPECT_NE(result.out.find("Pennrix läuft auf " + address), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("Daten liegen in: " + data_dir().string()), std::string::npos);
}

TEST_F(LauncherTest, AStartThatCannotTakeThePortLeavesTheDatabaseAlone) {
    // A socket bound to the port but not yet listening: another start a moment earlier, or any
    // program that holds the port without answering. Such a start must not migrate anything.
    const int holder = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(holder, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(m_port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A bound socket that does not listen refuses connections. Trying to connect would suggest
    // that nobody is there; the launcher notices the holder only when it tries to bind the port
    // itself.
    ASSERT_EQ(::bind(holder, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    // The holder stays open until the launcher has ended, so the port is taken during the whole
    // start.
    const ProcessResult result = run_process(PENNRIX_BINARY, environment());
    ::close(holder);
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_NE(result.err.find(SECOND_INSTANCE), std::string::npos) << result.err;
    // Neither file may exist: the port has to be won before any data is written.
    EXPECT_FALSE(fs::exists(data_dir() / "pennrix.sqlite3"));
    EXPECT_FALSE(fs::exists(data_dir() / "app_version"));
}

// SIGHUP is what a closing terminal sends. By default it kills a process, so status 0 shows that
// the launcher handles it and shuts down in order.
TEST_F(LauncherTest, ClosingTheTerminalEndsTheServerWithStatusZero) {
    ChildProcess child(PENNRIX_BINARY, environment());
    // A signal sent during the start might arrive before the launcher is ready to handle it.
    ASSERT_TRUE(child.wait_for_output("Zum Beenden", 30s));
    child.send_signal(SIGHUP);
    const ProcessResult result = child.finish(15s);
    EXPECT_EQ(result.exit_status, 0) << result.err;
}

// Fakes newer data in two ways at once: a migration the program does not know, and an app_version
// of 0.4.0 where the program writes 0.3.2. The test does not tell which of them causes the
// refusal.
TEST_F(LauncherTest, DataOfANewerVersionIsRefusedUntouched) {
    fs::create_directories(data_dir());
    sqlite3* db = nullptr;
    // SQLite creates the file but not its folder, so the folder is made first.
    ASSERT_EQ(sqlite3_open((data_dir() / "pennrix.sqlite3").c_str(), &db), SQLITE_OK);
    sqlite3_exec(db,
                 "CREATE TABLE tarven_migrations (id integer PRIMARY KEY AUTOINCREMENT, app "
                 "varchar(255), name varchar(255), applied datetime);"
                 "INSERT INTO tarven_migrations (app, name, applied) VALUES "
                 "('grades', '0001_initial', '2026-01-01 00:00:00'),"
                 "('grades', '0003_zukunft', '2026-01-01 00:00:00');",
                 nullptr, nullptr, nullptr);
    // Closed before the file is read, so that the bytes to compare are complete and the launcher
    // finds no open handle.
    sqlite3_close(db);
    write_file(data_dir() / "app_version", "0.4.0");
    const std::string database_before = read_file(data_dir() / "pennrix.sqlite3");

    const ProcessResult result = run_process(PENNRIX_BINARY, environment());
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_NE(result.err.find("Deine Daten stammen von einer neueren Pennrix-Version. Bitte "
                              "installiere die neueste Version von Pennrix – deine Daten sind "
                              "unverändert."),
              std::string::npos)
        << result.err;
    EXPECT_EQ(read_file(data_dir() / "pennrix.sqlite3"), database_before);
    EXPECT_EQ(read_file(data_dir() / "app_version"), "0.4.0");
    // The refusal comes even before a backup would be made.
    EXPECT_FALSE(fs::exists(data_dir() / "backups"));
}

TEST_F(LauncherTest, ADamagedDatabaseStopsTheStartAndNamesTheNewestGoodAutomaticBackup) {
    // A good automatic archive of another grade book, and a newer one that is broken.
    TempDir source{"pennrix-launcher-source"};
    config::Settings source_settings;
    source_settings.data_dir = source.path();
    source_settings.database_path = source.path() / "pennrix.sqlite3";
    source_settings.media_root = source.path() / "media";
    db::migrate(*db::open_database(source_settings.database_path));
    const fs::path good = data_dir() / "backups" / "Pennrix-Autosicherung-2026-10-01_10-00-00.zip";
    fs::create_directories(good.parent_path());
    maintenance::write_backup_archive(source_settings, good, "");
    write_file(data_dir() / "backups" / "Pennrix-Autosicherung-2026-10-02_10-00-00.zip", "kaputt");
    write_file(data_dir() / "pennrix.sqlite3", std::string(4096, 'x'));

    const ProcessResult result = run_process(PENNRIX_BINARY, environment());
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_NE(result.err.find("kann nicht gelesen werden"), std::string::npos) << result.err;
    EXPECT_NE(
        result.err.find("Die neueste gute automatische Sicherung ist „" + good.string() + "“"),
        std::string::npos)
        << result.err;
    EXPECT_EQ(read_file(data_dir() / "pennrix.sqlite3"), std::string(4096, 'x'));
}

// With the window allowed but no DISPLAY set here, the launcher has to fall back to its usual
// closing line. The empty error output is the point of the test: the failed window leaves no
// trace.
TEST_F(LauncherTest, WithoutADisplayTheWindowGivesUpSilently) {
    auto env = environment();
    env.erase("PENNRIX_NO_WINDOW");
    ChildProcess child(PENNRIX_BINARY, env);
    // Not an assertion that ends the test, so the child is still stopped below when the line is
    // missing.
    EXPECT_TRUE(child.wait_for_output("Zum Beenden", 30s));
    child.send_signal(SIGTERM);
    const ProcessResult result = child.finish(15s);
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.err, "");
}

// A virtual display for the native window; skipped where the machine has no Xvfb or no window.
class VirtualDisplay {
  public:
    // Spreads the displays over the numbers 90 to 589, so that test processes running side by side
    // rarely collide. Process 1234 gets 90 + 234, which is ":324".
    VirtualDisplay() : m_display(":" + std::to_string(90 + ::getpid() % 500)) {
        // m_server stays null then, available() is false, and the test is skipped instead of
        // failing.
        if (::access("/usr/bin/Xvfb", X_OK) != 0)
            return;
        m_server = std::make_unique<ChildProcess>(
            "/usr/bin/Xvfb", std::map<std::string, std::string>{},
            std::vector<std::string>{m_display, "-screen", "0", "1600x1000x24", "-nolisten",
                                     "tcp"});
    }
    // Waits until the display accepts clients (its socket exists).
    bool ready() const {
        // The number without its colon names the socket: ":324" becomes X324.
        const fs::path socket = "/tmp/.X11-unix/X" + m_display.substr(1);
        // Looks up to 100 times, 100 ms apart, so it gives up after about 10 s.
        for (int i = 0; i < 100 && !fs::exists(socket); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return fs::exists(socket);
    }
    ~VirtualDisplay() {
        if (m_server)
            m_server->send_signal(SIGTERM);
    }
    bool available() const { return m_server != nullptr; }
    const std::string& name() const { return m_display; }

  private:
    std::string m_display;
    std::unique_ptr<ChildProcess> m_server;
};

TEST_F(LauncherTest, CtrlCClosesTheNativeWindowAndEndsWithStatusZero) {
    // The window is a program of its own beside the launcher, and a build may lack it.
    if (!fs::exists(fs::path(PENNRIX_BINARY).parent_path() / "pennrix-window")) {
        GTEST_SKIP() << "built without the native window";
    }
    // Declared before the launcher, so it is destroyed after it and the window does not lose its
    // display early.
    VirtualDisplay display;
    if (!display.available())
        GTEST_SKIP() << "no Xvfb";
    auto env = environment();
    env.erase("PENNRIX_NO_WINDOW");
    env["DISPLAY"] = display.name();

    ChildProcess launcher(PENNRIX_BINARY, env);
    // Waits for this line and not for "Zum Beenden", which belongs to the fallback and must not
    // appear in this test.
    ASSERT_TRUE(launcher.wait_for_output("Daten liegen in:", 30s));
    // The window keeps its cookies in the data folder; it is there once the window runs.
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    // Ctrl+C is meant to hit a window that is running. Sent earlier, it would only test an
    // interrupted start.
    while (!fs::exists(data_dir() / "webview" / "cookies.sqlite") &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(100ms);
    }
    ASSERT_TRUE(fs::exists(data_dir() / "webview" / "cookies.sqlite"));

    // Ctrl+C in the terminal reaches the launcher and the window alike.
    launcher.send_signal_to_group(SIGINT);
    const ProcessResult result = launcher.finish(15s);
    EXPECT_EQ(result.exit_status, 0) << result.err;
    // Ctrl+C closed the window instead of falling back to the browser.
    EXPECT_EQ(result.out.find("Zum Beenden"), std::string::npos) << result.out;
}

}  // namespace
}  // namespace pennrix::testing
