// A migrated database with a media folder, and archives assembled from JSON, for the reports tests.
#pragma once

#include <nlohmann/json.hpp>

#include <map>
#include <optional>
#include <string>

#include "core/zip_archive.h"
#include "unit/records/records_test_support.h"

namespace pennrix::reports::testing {

using records::testing::day;
using records::testing::dec;

class ReportsTest : public records::testing::RecordsTest {
  protected:
    std::filesystem::path media_root() const { return m_media.path(); }

  private:
    pennrix::testing::TempDir m_media{"pennrix-media"};
};

// A ZIP archive with the given members (name → bytes), in the order of the map.
inline std::string zip_of(const std::map<std::string, std::string>& members) {
    core::ZipWriter writer;
    for (const auto& [name, bytes] : members) {
        writer.add_bytes(name, bytes);
    }
    return writer.finish();
}

// An export archive: manifest with `format`, the data document under `data_path` (left out when
// `data` is empty), and further members.
inline std::string export_zip(const std::string& format, const std::string& data_path,
                              const std::optional<nlohmann::json>& data,
                              std::map<std::string, std::string> members = {}) {
    members["manifest.json"] = nlohmann::json{{"format", format}}.dump();
    if (data)
        members[data_path] = data->dump();
    return zip_of(members);
}

}  // namespace pennrix::reports::testing

namespace pennrix::reports::testing {

// Compares `actual` with the expected file in the golden folder. With PENNRIX_UPDATE_GOLDEN set,
// writes the file instead (then review the difference before committing it).
inline void expect_golden(const std::string& name, const std::string& actual) {
    const std::filesystem::path path = std::filesystem::path(REPORTS_GOLDEN_DIR) / name;
    if (std::getenv("PENNRIX_UPDATE_GOLDEN") != nullptr) {
        pennrix::testing::write_file(path, actual);
        return;
    }
    EXPECT_EQ(actual, pennrix::testing::read_file(path)) << "differs from golden/" << name;
}

}  // namespace pennrix::reports::testing
