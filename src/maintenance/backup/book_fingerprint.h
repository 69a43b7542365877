// A text that changes whenever a record of the grade book is added, changed or deleted.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace pennrix::maintenance {

// `empty` when the book holds nothing but its profile; `result_mark` is the newest result change
// (grade audit entry).
struct BookFingerprint {
    std::string text;
    bool empty = true;
    std::int64_t result_mark = 0;
};

// The row count and highest rowid of every "grades_" table, read in one read transaction from a
// connection of its own. Throws db::DatabaseError when the database cannot be read.
BookFingerprint read_book_fingerprint(const std::filesystem::path& database);

}  // namespace pennrix::maintenance
