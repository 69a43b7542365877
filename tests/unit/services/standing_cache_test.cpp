// Kept standings never outlive a committed change: readers on several threads, interleaved with a
// writer, only ever see the standing of the last result committed before they began, or a later
// one.
#include <gtest/gtest.h>

#include "db/connection.h"

#include <atomic>
#include <thread>

#include "db/write_generation.h"
#include "services/grading/standing.h"
#include "unit/services/services_test_support.h"

namespace pennrix::services {
namespace {

constexpr int WRITES = 120;

// The grade the writer stores in round k, and the standing it gives: 1.0 to 5.0.
std::string grade_of(int k) {
    const int tenths = 10 + k % 41;
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
}

class StandingCacheTest : public testing::ServicesTest {
  protected:
    StandingCacheTest() {
        records::SchoolYear year = add_year("2025/26", "2025-09-01", true);
        klasse = add_class(year.id, "1A");
        fach = add_subject(klasse.id, "Mathematik");
        mia = add_student(klasse.id, "Muster", "Mia");
        tests = category(fach.id, "Schularbeiten");
        grade = result(mia.id, assessment(tests, "1.00").id, grade_of(0));
    }

    std::string standing(db::Connection& connection) {
        const std::vector<records::Student> students = {mia};
        const std::vector<records::GradeCategory> categories = {tests};
        auto rows = build_student_standing_rows(connection, students, fach, categories, {});
        const auto& value = rows.at(mia.id).overall.standing;
        return value ? value->str() : "-";
    }

    records::SchoolClass klasse;
    records::ClassGroup fach;
    records::Student mia;
    records::GradeCategory tests;
    records::Grade grade;
};

TEST_F(StandingCacheTest, AStandingIsKeptOnlyUntilTheNextCommittedChange) {
    EXPECT_EQ(standing(db()), grade_of(0) + "0");
    EXPECT_EQ(standing(db()), grade_of(0) + "0");
    run_sql("UPDATE grades_grade SET value = 4.5 WHERE id = " + std::to_string(grade.id));
    EXPECT_EQ(standing(db()), "4.50") << "an update outside any repository counts too";
    const std::uint64_t before = db::write_generation();
    db::note_database_replaced();
    EXPECT_GT(db::write_generation(), before);
}

TEST_F(StandingCacheTest, ReadersInterleavedWithAWriterNeverSeeAnOlderStanding) {
    // The last round whose change is committed; the writer publishes it after the commit.
    std::atomic<int> committed = 0;
    std::atomic<int> stale = 0;
    std::atomic<int> checked = 0;
    std::thread writer([&] {
        auto connection = open_another_connection();
        for (int k = 1; k <= WRITES; ++k) {
            auto update = connection->prepare("UPDATE grades_grade SET value = ? WHERE id = ?");
            update->bind(1, grade_of(k));
            update->bind(2, grade.id);
            update->exec();
            committed.store(k, std::memory_order_release);
            std::this_thread::yield();
        }
    });
    std::vector<std::thread> readers;
    for (int r = 0; r < 3; ++r) {
        readers.emplace_back([&] {
            auto connection = open_another_connection();
            while (committed.load(std::memory_order_acquire) < WRITES) {
                const int from = committed.load(std::memory_order_acquire);
                const std::string seen = standing(*connection);
                const int to = committed.load(std::memory_order_acquire);
                // Round `to + 1` may be committed but not yet published. Grades repeat every 41
                // rounds, so only short windows tell a stale standing from a fresh one.
                if (to - from >= 39)
                    continue;
                bool fresh = false;
                for (int k = from; k <= to + 1; ++k)
                    fresh = fresh || seen == grade_of(k) + "0";
                ++checked;
                if (!fresh)
                    ++stale;
            }
        });
    }
    writer.join();
    for (auto& reader : readers)
        reader.join();
    EXPECT_EQ(stale.load(), 0);
    EXPECT_GT(checked.load(), 0);
    auto connection = open_another_connection();
    EXPECT_EQ(standing(*connection), grade_of(WRITES) + "0");
}

}  // namespace
}  // namespace pennrix::services
