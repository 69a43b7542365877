// Every seed and every saved crash of the fuzz targets, fed through the same entry points in the
// normal test run: a crash found once stays fixed.
#include <gtest/gtest.h>

#include <filesystem>

#include "entry_points.h"
#include "support/test_files.h"

namespace pennrix::fuzz {
namespace {

namespace fs = std::filesystem;

TEST(FuzzReplay, SeedsAndSavedCrashesPassEveryEntryPoint) {
    const fs::path root = PENNRIX_FUZZ_DATA_DIR;
    int replayed = 0;
    for (const auto& target : targets()) {
        for (const char* kind : {"seeds", "regressions"}) {
            const fs::path folder = root / kind / target.name;
            if (!fs::is_directory(folder))
                continue;
            for (const auto& entry : fs::directory_iterator(folder)) {
                if (!entry.is_regular_file() || entry.path().filename() == ".gitkeep")
                    continue;
                SCOPED_TRACE(entry.path().string());
                target.run(testing::read_file(entry.path()));
                ++replayed;
            }
        }
        EXPECT_TRUE(fs::is_directory(root / "seeds" / target.name)) << target.name;
    }
    EXPECT_GT(replayed, 0);
}

}  // namespace
}  // namespace pennrix::fuzz
