// A restore and a data import while other clients keep saving: no save that the program
// acknowledged may be lost, neither in the restored database nor in the state set aside.
#include <gtest/gtest.h>

#include "db/connection.h"
#include "db/sqlite_engine.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "form_client.h"
#include "grade_book_session.h"

namespace pennrix::test {
namespace {

namespace fs = std::filesystem;

constexpr int WRITERS = 6;
constexpr int ROUNDS = 3;

std::set<std::string> observation_texts(const fs::path& database) {
    std::set<std::string> texts;
    if (!fs::exists(database))
        return texts;
    auto connection_file = db::open_sqlite(database, SQLITE_OPEN_READONLY, 0);
    db::Connection& connection = *connection_file;
    auto query = connection.prepare("SELECT text FROM grades_studentobservation");
    while (query->step())
        texts.insert(std::string(query->text(0)));
    return texts;
}

// Every observation in the live database and in each safety folder's copy.
std::set<std::string> kept_texts(const config::Settings& settings) {
    std::set<std::string> kept = observation_texts(settings.database_path);
    for (const auto& entry : fs::directory_iterator(settings.backups_dir_path())) {
        const auto copy = entry.path() / "pennrix.sqlite3";
        if (entry.path().filename().string().starts_with("vor-wiederherstellung-")) {
            const auto texts = observation_texts(copy);
            kept.insert(texts.begin(), texts.end());
        }
    }
    return kept;
}

TEST(RestoreWhileSaving, NoAcknowledgedSaveIsLost) {
    GradeBookSession session;
    const auto school_class = session.add_class();
    const auto student = session.add_student(school_class, "Eva", "Kern");
    const std::string student_path = "/schueler/" + std::to_string(student.id) + "/";
    const auto backup = session.get("/backup/herunterladen/");
    ASSERT_EQ(backup.status, 200);
    session.get("/backup/");  // the restore form hands out the form token

    std::atomic<bool> stop{false};
    std::mutex lock;
    std::vector<std::string> acknowledged;
    std::vector<std::string> failures;
    std::vector<std::thread> writers;
    for (int writer = 0; writer < WRITERS; ++writer) {
        writers.emplace_back([&, writer] {
            const FormClient client(session.port());
            for (int number = 0; !stop; ++number) {
                const std::string text =
                    "Beobachtung " + std::to_string(writer) + "-" + std::to_string(number);
                const auto reply = client.post(student_path, {{"action", "add_observation"},
                                                              {"date", "2026-06-12"},
                                                              {"class_group", ""},
                                                              {"text", text}});
                std::lock_guard guard(lock);
                if (is_acknowledged(reply))
                    acknowledged.push_back(text);
                else
                    failures.push_back(text + ": " + std::to_string(reply.status));
            }
        });
    }
    for (int round = 0; round < ROUNDS; ++round) {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        MultipartBuilder upload;
        upload.file("backup_file", "Pennrix-Backup.zip", "application/zip", backup.body);
        const auto restored = session.post_multipart("/backup/wiederherstellen/", upload);
        EXPECT_EQ(restored.status, 200) << restored.body;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    stop = true;
    for (auto& writer : writers)
        writer.join();

    EXPECT_TRUE(failures.empty()) << failures.size() << " failed, first: " << failures.front();
    ASSERT_GT(acknowledged.size(), 0u);
    const auto kept = kept_texts(session.settings());
    std::vector<std::string> lost;
    for (const auto& text : acknowledged) {
        if (!kept.contains(text))
            lost.push_back(text);
    }
    EXPECT_TRUE(lost.empty()) << lost.size() << " of " << acknowledged.size()
                              << " acknowledged saves lost, first: " << lost.front();
}

}  // namespace
}  // namespace pennrix::test
