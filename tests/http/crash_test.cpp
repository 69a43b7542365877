// The real program killed with SIGKILL in the middle of a stream of saves: after the restart the
// database is sound and holds every save it acknowledged.
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "child_process.h"
#include "form_client.h"
#include "save_streams.h"
#include "support/test_files.h"

namespace pennrix::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int SAVES_BEFORE_KILL = 40;  // acknowledged ones, all streams together
constexpr int STUDENTS = 8;

TEST(CrashTest, EverySaveAcknowledgedBeforeAKillIsThereAfterTheRestart) {
    TempDir dir("pennrix-crash");
    const fs::path data = dir.path() / "daten";
    const fs::path database = data / "pennrix.sqlite3";
    const std::map<std::string, std::string> environment = {
        {"PENNRIX_DATA_DIR", data.string()},
        {"PENNRIX_PORT", std::to_string(free_port())},
        {"PENNRIX_NO_WINDOW", "1"},
        {"PENNRIX_NO_BROWSER", "1"}};
    const int port = std::stoi(environment.at("PENNRIX_PORT"));

    auto program = std::make_unique<ChildProcess>(PENNRIX_BINARY, environment);
    ASSERT_TRUE(program->wait_for_output("Zum Beenden", 30s));
    const auto book = test::add_grade_book(database, 1, STUDENTS);
    const test::FormClient client(port);

    // One writer per kind of save, each sending its saves one after the other; the last
    // acknowledged save of each is noted.
    constexpr auto STREAMS = std::size(test::SAVE_KINDS);
    std::atomic<int> acknowledged_total = 0;
    std::vector<std::atomic<int>> last_acknowledged(STREAMS);
    std::vector<std::thread> writers;
    for (std::size_t stream = 0; stream < STREAMS; ++stream) {
        last_acknowledged[stream] = -1;
        writers.emplace_back([&, stream] {
            for (int save = 0; save < 100000; ++save) {
                const auto request = test::save_request(book, test::SAVE_KINDS[stream], 0, save);
                try {
                    const auto reply = client.post(request.path, request.fields);
                    if (!test::is_acknowledged(reply)) {
                        ADD_FAILURE() << request.path << ": save refused with " << reply.status;
                        return;
                    }
                } catch (const std::exception&) {
                    return;  // the program is gone
                }
                last_acknowledged[stream] = save;
                ++acknowledged_total;
            }
        });
    }
    for (int i = 0; i < 600 && acknowledged_total < SAVES_BEFORE_KILL; ++i)
        std::this_thread::sleep_for(50ms);
    program->send_signal(SIGKILL);
    for (auto& writer : writers)
        writer.join();
    EXPECT_EQ(program->finish(10s).exit_status, -1);
    ASSERT_GE(acknowledged_total, SAVES_BEFORE_KILL);

    // The restart runs the start-up checks on the killed program's files.
    program = std::make_unique<ChildProcess>(PENNRIX_BINARY, environment);
    ASSERT_TRUE(program->wait_for_output("Zum Beenden", 30s));
    EXPECT_EQ(test::integrity_check(database), "ok");
    for (std::size_t stream = 0; stream < STREAMS; ++stream) {
        EXPECT_EQ(test::check_stream(database, book, test::SAVE_KINDS[stream], 0,
                                     last_acknowledged[stream]),
                  std::vector<std::string>{});
    }
    // The restarted program serves and saves.
    const auto again = test::save_request(book, test::SaveKind::GradeColumn, 0, 100000);
    EXPECT_TRUE(test::is_acknowledged(client.post(again.path, again.fields)));
    program->send_signal(SIGTERM);
    EXPECT_EQ(program->finish(15s).exit_status, 0);
}

}  // namespace
}  // namespace pennrix::testing
