#include "db/write_generation.h"

#include <sqlite3.h>

#include <atomic>

namespace pennrix::db {

namespace {

std::atomic<std::uint64_t> g_generation{0};

// SQLite's own automatic checkpoint starts at this many pages in the journal.
constexpr int CHECKPOINT_PAGES = 1000;

// Called by SQLite after a commit has reached the journal.
int on_commit(void*, sqlite3* connection, const char* database, int pages) {
    g_generation.fetch_add(1, std::memory_order_acq_rel);
    if (pages >= CHECKPOINT_PAGES)
        sqlite3_wal_checkpoint_v2(connection, database, SQLITE_CHECKPOINT_PASSIVE, nullptr,
                                  nullptr);
    return SQLITE_OK;
}

}  // namespace

std::uint64_t write_generation() {
    return g_generation.load(std::memory_order_acquire);
}

void note_database_replaced() {
    g_generation.fetch_add(1, std::memory_order_acq_rel);
}

void count_commits(sqlite3* connection) {
    sqlite3_wal_hook(connection, on_commit, nullptr);
}

}  // namespace pennrix::db
