/*
 * Runs real bundle swaps in a temporary folder and checks which program is started afterwards.
 * SetUp fills a SwapCall with the paths and the id of a finished process. Each bundle's executable
 * is a small shell script that writes its name into "started", so that file tells whether the new
 * or the old bundle was launched. start_swap returns before its work is done, which is why the
 * tests poll for results with wait_for.
 */
#include "maintenance/updates/swap.h"

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "support/test_files.h"

namespace pennrix::maintenance {
namespace {

namespace fs = std::filesystem;
using pennrix::testing::read_file;
using pennrix::testing::TempDir;
using pennrix::testing::write_file;

// The id of a process that has ended and been collected.
int ended_process() {
    const pid_t child = fork();
    // _exit skips the exit handlers and stream buffers inherited from the test program, which
    // would otherwise run or be flushed twice.
    if (child == 0)
        _exit(0);
    // Until it is collected, an ended child stays a zombie whose id still counts as existing.
    waitpid(child, nullptr, 0);
    return child;
}

bool wait_for(const std::function<bool()>& condition) {
    // Up to 200 pauses of 50 ms, about ten seconds, with one last check after the final pause.
    for (int i = 0; i < 200; ++i) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return condition();
}

class SwapTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Names a shell would read as commands if they were pasted into its text.
        m_root = m_folder.path() / "Programme $(touch gehackt) 'x'";
        m_call.pid = ended_process();
        m_call.script = m_folder.path() / "swap.sh";
        m_call.log = m_folder.path() / "update.log";
        m_call.app = m_root / "Pennrix.app";
        m_call.new_app = m_root / ".Pennrix-9.0.0-update/Pennrix.app";
        m_call.keep_old = m_folder.path() / "Pennrix-vorher-0.3.2.app";
        make_app(m_call.app, "alt");
    }
    // An app whose executable writes its name into "started" beside the test folder.
    void make_app(const fs::path& app, const std::string& name) {
        const fs::path executable = app / "Contents/MacOS/Pennrix";
        // The target lies in m_folder and not in m_root, whose name contains single quotes that
        // would end the quoting in this script.
        write_file(executable, "#!/bin/sh\necho " + name + " > '" +
                                   (m_folder.path() / "started").string() + "'\n");
        fs::permissions(executable, fs::perms::owner_all);
    }

    TempDir m_folder{"pennrix-swap"};
    fs::path m_root;
    SwapCall m_call;
};

TEST_F(SwapTest, TheNewBundleReplacesTheOldOneWhichIsKept) {
    make_app(m_call.new_app, "neu");
    // An older backup already occupies the place. It has to be replaced as a whole; merging the
    // two would leave alt.txt behind.
    write_file(m_call.keep_old / "Contents/alt.txt", "ältere Sicherung");
    start_swap(m_call);

    ASSERT_TRUE(wait_for([&] { return fs::exists(m_folder.path() / "started"); }));
    EXPECT_EQ(read_file(m_folder.path() / "started"), "neu\n");
    EXPECT_NE(read_file(m_call.app / "Contents/MacOS/Pennrix").find("echo neu"), std::string::npos);
    EXPECT_NE(read_file(m_call.keep_old / "Contents/MacOS/Pennrix").find("echo alt"),
              std::string::npos);
    EXPECT_FALSE(fs::exists(m_call.keep_old / "Contents/alt.txt"));
    EXPECT_FALSE(fs::exists(m_call.new_app.parent_path()));
    // The log line may follow the program start, so it gets a wait of its own.
    EXPECT_TRUE(wait_for([&] {
        return read_file(m_call.log).find("Update installiert: " + m_call.app.string() + "\n") !=
               std::string::npos;
    }));
    // The folders where an executed "touch gehackt" could have left its file: beside the app, in
    // the test folder and in the working directory.
    EXPECT_FALSE(fs::exists(m_root / "gehackt"));
    EXPECT_FALSE(fs::exists(m_folder.path() / "gehackt"));
    EXPECT_FALSE(fs::exists("gehackt"));
}

TEST_F(SwapTest, AFailedSecondMovePutsTheOldBundleBackAndStartsIt) {
    // No new bundle: the second move fails.
    start_swap(m_call);
    ASSERT_TRUE(wait_for([&] { return fs::exists(m_folder.path() / "started"); }));
    EXPECT_EQ(read_file(m_folder.path() / "started"), "alt\n");
    // The old bundle was set aside before the second move, so finding it here shows that it was
    // moved back.
    EXPECT_TRUE(fs::exists(m_call.app / "Contents/MacOS/Pennrix"));
    EXPECT_NE(read_file(m_call.log)
                  .find("Austausch fehlgeschlagen, alte Version wird "
                        "wiederhergestellt"),
              std::string::npos);
}

}  // namespace
}  // namespace pennrix::maintenance
