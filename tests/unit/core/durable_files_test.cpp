/*
 * Replaces files in a fresh temporary folder and counts the folder's entries after each step, so a
 * leftover temporary file shows up as a wrong count even when the content is right.
 */
#include "core/durable_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/test_files.h"

namespace pennrix::core {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

// Counts direct children only: the iterator does not descend and skips dot and dot-dot, so an
// empty folder gives 0.
std::size_t entries(const fs::path& folder) {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

TEST(DurableFiles, ReplacingLeavesOnlyTheWholeFileBehind) {
    TempDir dir;
    const fs::path version = dir.path() / "app_version";
    write_file(version, "0.3.1");
    replace_file_durably(version, "0.3.2");
    EXPECT_EQ(read_file(version), "0.3.2");
    EXPECT_EQ(entries(dir.path()), 1u);

    const fs::path key = dir.path() / "secret_key";
    replace_file_durably(key, "geheim", 0600);
    EXPECT_EQ(read_file(key), "geheim");
    struct stat info {};
    ASSERT_EQ(::stat(key.c_str(), &info), 0);
    // The mask drops the file type bits that st_mode also carries.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(entries(dir.path()), 2u) << "a temporary file was left behind";

    // A folder that cannot take the file: the error names it, and nothing is left.
    EXPECT_THROW(replace_file_durably(dir.path() / "fehlt" / "x", "x"), std::system_error);
    EXPECT_EQ(entries(dir.path()), 2u);
}

}  // namespace
}  // namespace pennrix::core
