#include "db/same_moment_readers.h"

#include <sqlite3.h>

#include <filesystem>
#include <string>

namespace pennrix::db {

namespace {

constexpr int READER_CACHE_PAGES = 64;

// The read transaction takes its state at its first read: any page of the file will do.
void pin_state(Connection& connection) {
    single_int64(connection, "SELECT count(*) FROM (SELECT 1 FROM sqlite_master LIMIT 1)");
}

bool is_reading(Connection& connection) {
    return sqlite3_txn_state(connection.sqlite_handle(), "main") == SQLITE_TXN_READ;
}

}  // namespace

std::vector<std::unique_ptr<Connection>> open_readers_of_same_moment(Connection& connection,
                                                                     std::size_t count) {
    sqlite3* handle = connection.sqlite_handle();
    if (count == 0 || handle == nullptr || !connection.in_transaction() ||
        sqlite3_txn_state(handle, "main") != SQLITE_TXN_NONE)
        return {};
    const std::filesystem::path path = connection.location();
    if (path.empty())
        return {};
    std::vector<std::unique_ptr<Connection>> readers;
    try {
        // A connection that only watches: its data version changes when any other connection
        // commits, so an unchanged one after every reader has taken its state means all of them
        // took the same one.
        std::unique_ptr<Connection> watcher = open_database(path);
        const std::int64_t before = single_int64(*watcher, "PRAGMA data_version");
        readers.reserve(count);
        for (std::size_t i = 0; i < count; ++i) {
            std::unique_ptr<Connection> reader = open_database(path);
            // A reader goes through its piece once: a small page cache does, and what it held
            // stays in the heap of the thread that read (the default 2 MB would stay there).
            reader->exec("PRAGMA cache_size = " + std::to_string(READER_CACHE_PAGES));
            reader->begin_read();
            pin_state(*reader);
            readers.push_back(std::move(reader));
        }
        pin_state(connection);
        const std::int64_t after = single_int64(*watcher, "PRAGMA data_version");
        if (before != after || !is_reading(connection))
            return {};
    } catch (const DatabaseError&) {
        // No more connections to be had (open files, memory): the caller reads alone.
        return {};
    }
    for (const auto& reader : readers) {
        if (!is_reading(*reader))
            return {};
    }
    return readers;
}

}  // namespace pennrix::db
