// A large download is written while it is sent: a slow client gets it whole, a client that goes
// away midway stops the work, and neither leaves anything behind in the server.
#include <gtest/gtest.h>
#include <httplib.h>

#include "db/connection.h"

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "core/zip_archive.h"
#include "db/data_gate.h"
#include "grade_book_generator.h"
#include "reports/tables/builders.h"
#include "reports/tables/csv.h"
#include "shell_server.h"
#include "support/test_files.h"

namespace pennrix::test {
namespace {

using pennrix::testing::TempDir;
using namespace std::chrono_literals;

constexpr std::size_t PIECE = 64 * 1024;

class StreamedDownload : public ::testing::Test {
  protected:
    void SetUp() override {
        // 3 classes: about 43,000 results, a grade list of some megabytes, many times what the
        // sockets between server and client buffer.
        bench::generate_grade_book(m_server.settings().database_path, {3, false});
        auto db = db::open_database(m_server.settings().database_path);
        m_expected = reports::csv_text(reports::collect_table(*db, reports::write_grades));
    }

    // True once no reader holds a snapshot of the database any more: a checkpoint that empties
    // the journal succeeds only then.
    bool no_reader_left() const {
        auto db = db::open_database(m_server.settings().database_path);
        for (int attempt = 0; attempt < 500; ++attempt) {
            auto checkpoint = db->prepare("PRAGMA wal_checkpoint(TRUNCATE)");
            if (checkpoint->step() && static_cast<int>(checkpoint->int64(0)) == 0)
                return true;
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }

    httplib::Client client() const {
        httplib::Client client("127.0.0.1", m_server.port());
        client.set_read_timeout(30, 0);
        return client;
    }

    TempDir m_folder;
    ShellServer m_server{local_settings(m_folder.path())};
    std::string m_expected;
};

TEST_F(StreamedDownload, SlowClientGetsTheWholeGradeListChunked) {
    ASSERT_GT(m_expected.size(), 4 * 1024 * 1024u);
    std::string body;
    std::size_t pauses = 0;
    auto reply = client().Get("/export/noten.csv", [&](const char* data, std::size_t size) {
        body.append(data, size);
        // A pause now and then, long enough for the server's writes to wait for us.
        if (body.size() / PIECE > pauses && pauses < 40) {
            ++pauses;
            std::this_thread::sleep_for(2ms);
        }
        return true;
    });
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200);
    EXPECT_EQ(reply->get_header_value("Transfer-Encoding"), "chunked");
    EXPECT_FALSE(reply->has_header("Content-Length"));
    EXPECT_EQ(reply->get_header_value("Content-Disposition"),
              "attachment; filename=\"noten-export.csv\"");
    EXPECT_TRUE(body == m_expected) << "the streamed text differs from the table's CSV";
    EXPECT_TRUE(no_reader_left());
}

TEST_F(StreamedDownload, ClientThatGoesAwayStopsTheWorkAndTheServerStaysHealthy) {
    for (int round = 0; round < 3; ++round) {
        std::size_t received = 0;
        auto reply = client().Get("/export/noten.csv", [&](const char*, std::size_t size) {
            received += size;
            return received < PIECE;
        });
        EXPECT_FALSE(reply) << "the client ended the download";
        EXPECT_LT(received, m_expected.size());
    }
    EXPECT_TRUE(no_reader_left()) << "a producer still reads after its client left";
    auto page = client().Get("/reports/");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    auto again = client().Get("/export/noten.csv");
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->body == m_expected);
}

// A restore replaces the file under a reading connection at its peril: closing that connection
// would remove the new file's journal. So a restore (an exclusive pass) waits for the download.
TEST_F(StreamedDownload, ARestoreWaitsUntilTheDownloadHasBeenRead) {
    std::promise<void> first_piece;
    std::promise<void> go_on;
    std::shared_future<void> go_on_signal = go_on.get_future().share();
    std::thread reader([&] {
        std::string body;
        auto reply = client().Get("/export/noten.csv", [&](const char* data, std::size_t size) {
            if (body.empty()) {
                first_piece.set_value();
                go_on_signal.wait();
            }
            body.append(data, size);
            return true;
        });
        EXPECT_TRUE(reply);
        EXPECT_TRUE(body == m_expected) << "the download came incomplete or changed";
    });
    first_piece.get_future().wait();
    std::atomic<bool> restored{false};
    std::thread restore([&] {
        const db::DataGate::Pass pass(db::data_gate(), db::DataGate::Access::Exclusive);
        restored = true;
    });
    std::this_thread::sleep_for(300ms);
    EXPECT_FALSE(restored) << "the restore ran while the download was still reading";
    go_on.set_value();
    reader.join();
    restore.join();
    EXPECT_TRUE(restored);
}

// The archive is compressed on a thread of its own while the server's request thread writes it
// out: a client that leaves midway still stops the producer, and the next archive comes whole.
TEST_F(StreamedDownload, ArchiveClientThatGoesAwayStopsTheWorkAndTheNextArchiveIsWhole) {
    std::size_t received = 0;
    auto reply = client().Get("/reports/export.zip", [&](const char*, std::size_t size) {
        received += size;
        return received < PIECE;
    });
    EXPECT_FALSE(reply) << "the client ended the download";
    EXPECT_TRUE(no_reader_left()) << "the archive's producer still reads after its client left";
    auto again = client().Get("/reports/export.zip");
    ASSERT_TRUE(again);
    ASSERT_EQ(again->status, 200);
    core::ZipReader archive{std::string_view(again->body)};  // checks every member's checksum
    EXPECT_TRUE(archive.read("csv/noten-export.csv") == m_expected);
    EXPECT_TRUE(archive.read("data/pennrix.json").has_value());
}

}  // namespace
}  // namespace pennrix::test
