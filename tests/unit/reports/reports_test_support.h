// A migrated database with a media folder, and archives assembled from JSON, for the reports tests.
#pragma once

#include <stb_image_write.h>
#include <nlohmann/json.hpp>

#include <map>
#include <optional>
#include <string>
#include <vector>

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

// A real PNG picture of one shade: photos are checked as uploads are.
inline std::string png_picture(int width, int height, int channels = 3, unsigned char shade = 90) {
    std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height * channels, shade);
    std::string bytes;
    stbi_write_png_to_func(
        [](void* context, void* data, int size) {
            static_cast<std::string*>(context)->append(static_cast<const char*>(data), size);
        },
        &bytes, width, height, channels, pixels.data(), width * channels);
    return bytes;
}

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
