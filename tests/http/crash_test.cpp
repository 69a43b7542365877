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
#include "support/test_files.h"

namespace pennrix::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int WRITERS = 2;
constexpr int SAVES_BEFORE_KILL = 40;  // acknowledged ones, all writers together

std::string saved_name(int writer, int save) {
    return "Schlüssel " + std::to_string(writer) + "-" + std::to_string(save);
}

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
    const test::FormClient client(port);
    std::vector<std::int64_t> ids;
    for (int writer = 0; writer < WRITERS; ++writer) {
        const std::string name = saved_name(writer, -1);
        ASSERT_TRUE(test::is_acknowledged(
            client.post(test::SCALE_TEMPLATE_CREATE, test::scale_template_fields(name))));
        const auto id = test::scale_template_id(database, name);
        ASSERT_TRUE(id);
        ids.push_back(*id);
    }

    // Each writer renames its template again and again; the last acknowledged save is noted.
    std::atomic<int> acknowledged_total = 0;
    std::vector<std::atomic<int>> last_acknowledged(WRITERS);
    std::vector<std::thread> writers;
    for (int writer = 0; writer < WRITERS; ++writer) {
        last_acknowledged[writer] = -1;
        writers.emplace_back([&, writer] {
            for (int save = 0; save < 100000; ++save) {
                try {
                    const auto reply =
                        client.post(test::scale_template_path(ids[writer]),
                                    test::scale_template_fields(saved_name(writer, save)));
                    if (!test::is_acknowledged(reply)) {
                        ADD_FAILURE() << "save refused with " << reply.status;
                        return;
                    }
                } catch (const std::exception&) {
                    return;  // the program is gone
                }
                last_acknowledged[writer] = save;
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
    for (int writer = 0; writer < WRITERS; ++writer) {
        const int last = last_acknowledged[writer];
        for (int save = 0; save <= last; ++save) {
            EXPECT_TRUE(test::history_has_new_value(database, saved_name(writer, save)))
                << "acknowledged save lost: " << saved_name(writer, save);
        }
        // The template carries the last acknowledged name, or the one in flight at the kill.
        const bool last_kept = test::scale_template_id(database, saved_name(writer, last)) ==
                               std::optional<std::int64_t>(ids[writer]);
        const bool in_flight_kept =
            test::scale_template_id(database, saved_name(writer, last + 1)) ==
            std::optional<std::int64_t>(ids[writer]);
        EXPECT_TRUE(last_kept || in_flight_kept) << "writer " << writer;
    }
    // The restarted program serves and saves.
    EXPECT_TRUE(test::is_acknowledged(client.post(
        test::scale_template_path(ids[0]), test::scale_template_fields("Nach dem Neustart"))));
    program->send_signal(SIGTERM);
    EXPECT_EQ(program->finish(15s).exit_status, 0);
}

}  // namespace
}  // namespace pennrix::testing
