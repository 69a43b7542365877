// An archive written from the file engine and imported into the server engine is written again
// from there exactly as from the file: both engines store and give back every value alike.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>

#include "core/date_time.h"
#include "core/zip_archive.h"
#include "db/migrations.h"
#include "demo/demo_data.h"
#include "reports/archive/export_zip.h"
#include "reports/import/data_import.h"
#include "support/test_files.h"
#include "unit/reports/reports_test_support.h"

namespace pennrix::reports {
namespace {

// Every member's bytes. The import leaves its own marks, which are no values of the archive: the
// profile's time of change, its entry in the change log and that entry's count; the manifest
// also names the moment it was written. Those go before the comparison, by name.
std::map<std::string, std::string> members_of(const std::string& archive) {
    core::ZipReader reader{std::string_view(archive)};
    std::map<std::string, std::string> members;
    for (const auto& member : reader.members()) {
        std::string bytes = reader.read(member.name).value();
        if (member.name == "manifest.json") {
            auto manifest = nlohmann::json::parse(bytes);
            manifest.erase("generated_at");
            manifest["counts"].erase("change_logs");
            bytes = manifest.dump(2);
        } else if (member.name == "data/pennrix.json") {
            auto data = nlohmann::json::parse(bytes);
            data["school_profile"].erase("updated_at");
            auto& changes = data["change_logs"];
            for (auto entry = changes.begin(); entry != changes.end();) {
                entry =
                    (*entry)["object_label"] == "Datenübernahme" ? changes.erase(entry) : entry + 1;
            }
            bytes = data.dump(2);
        }
        members[member.name] = std::move(bytes);
    }
    return members;
}

class EngineRoundTrip : public testing::ReportsTest {};

TEST_F(EngineRoundTrip, AnArchiveFromTheFileComesBackFromTheServerUnchanged) {
    if (!on_postgres())
        GTEST_SKIP() << "runs with the server engine";
    pennrix::testing::TempDir folder{"pennrix-round-trip"};
    auto book = db::open_database(folder.path() / "book.sqlite3");
    db::migrate(*book);
    demo::load_demo_data(*book, false, *core::Date::parse_iso("2026-12-01"));
    const std::string archive = build_export_zip(*book, folder.path() / "media");

    // The archive keeps times to the millisecond, so what comes back through any import is the
    // archive's times: the same import into a fresh file is what the server must give back.
    auto file = db::open_database(folder.path() / "imported.sqlite3");
    db::migrate(*file);
    ASSERT_FALSE(import_export_zip(*file, folder.path() / "media-file", archive).empty());
    const std::string from_file = build_export_zip(*file, folder.path() / "media-file");
    ASSERT_FALSE(import_export_zip(db(), folder.path() / "media-server", archive).empty());
    const std::string from_server = build_export_zip(db(), folder.path() / "media-server");

    const auto expected = members_of(from_file);
    const auto actual = members_of(from_server);
    ASSERT_EQ(actual.size(), expected.size());
    for (const auto& [name, bytes] : expected) {
        ASSERT_TRUE(actual.contains(name)) << name;
        const std::string& other = actual.at(name);
        const auto first = std::mismatch(bytes.begin(), bytes.end(), other.begin(), other.end());
        const auto at = static_cast<std::size_t>(first.first - bytes.begin());
        EXPECT_TRUE(other == bytes) << name << " differs at byte " << at << ": expected …"
                                    << bytes.substr(at > 80 ? at - 80 : 0, 160) << "… got …"
                                    << other.substr(at > 80 ? at - 80 : 0, 160) << "…";
    }
}

}  // namespace
}  // namespace pennrix::reports
