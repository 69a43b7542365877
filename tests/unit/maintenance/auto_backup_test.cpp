#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "backup_fixture.h"
#include "core/zip_archive.h"
#include "maintenance/backup/auto_backup.h"
#include "maintenance/backup/auto_backup_rotation.h"
#include "maintenance/backup/backup_reminder.h"
#include "maintenance/backup/backup_settings.h"

namespace pennrix::maintenance {
namespace {

namespace fs = std::filesystem;
using testing::DataFolderTest;
using testing::read_file;
using testing::write_file;

constexpr std::int64_t HOUR = 60 * 60;
constexpr std::int64_t DAY = 24 * HOUR;
// Friday, 2 October 2026, 10:00 in Vienna (08:00 UTC).
constexpr std::int64_t START = 1790928000;

// File names carry Vienna time, as in the program.
const bool VIENNA_TIME = [] {
    setenv("TZ", "Europe/Vienna", 1);
    tzset();
    return true;
}();

std::string name_at(const std::string& stamp) {
    return std::string(AUTO_BACKUP_PREFIX) + stamp + ".zip";
}

TEST(AutoBackupRotation, KeepsTheNewestOfSevenDaysAndEightWeeksAndNothingElse) {
    std::vector<std::string> names;
    // Two archives a day (10:00 and 13:00) from 2 September to 21 October 2026.
    for (int day = 1; day <= 50; ++day) {
        const std::int64_t noon = START - 31 * DAY + day * DAY;
        names.push_back(auto_backup_name(noon));
        names.push_back(auto_backup_name(noon + 3 * HOUR));
    }
    names.push_back("Pennrix-Backup-2026-09-01_10-00-00.zip");           // a download
    names.push_back("Pennrix-Autosicherung-2026-09-01_10-00-00.zip.1");  // another form
    names.push_back("vor-loeschen-student-2026-09-01_10-00-00.sqlite3");
    const auto removed = archives_to_remove(names);

    std::vector<std::string> kept;
    for (const auto& name : names) {
        if (std::find(removed.begin(), removed.end(), name) == removed.end())
            kept.push_back(name);
    }
    // The newest (afternoon) archive of each of the last 7 days stays, and the newest of each of
    // the last 8 weeks that have archives; the two newest weeks end within those days.
    std::sort(kept.begin(), kept.end());
    // The weeks run Monday to Sunday, so each older week keeps its Sunday.
    const std::vector<std::string> expected_auto{
        name_at("2026-09-06_13-00-00"), name_at("2026-09-13_13-00-00"),
        name_at("2026-09-20_13-00-00"), name_at("2026-09-27_13-00-00"),
        name_at("2026-10-04_13-00-00"), name_at("2026-10-11_13-00-00"),
        name_at("2026-10-15_13-00-00"), name_at("2026-10-16_13-00-00"),
        name_at("2026-10-17_13-00-00"), name_at("2026-10-18_13-00-00"),
        name_at("2026-10-19_13-00-00"), name_at("2026-10-20_13-00-00"),
        name_at("2026-10-21_13-00-00")};
    std::vector<std::string> kept_auto;
    for (const auto& name : kept) {
        if (is_auto_backup_name(name))
            kept_auto.push_back(name);
    }
    EXPECT_EQ(kept_auto, expected_auto);
    EXPECT_EQ(kept.size(), expected_auto.size() + 3) << "other names are never removed";
}

TEST(AutoBackupRotation, ASingleOrFewArchivesAllStay) {
    EXPECT_TRUE(archives_to_remove({auto_backup_name(START)}).empty());
    EXPECT_TRUE(
        archives_to_remove({auto_backup_name(START), auto_backup_name(START - 40 * DAY)}).empty());
    EXPECT_TRUE(archives_to_remove({}).empty());
}

TEST(AutoBackupSchedule, RunsAtTheStartAfterChangesAndThenAtMostEveryFourHours) {
    const BookFingerprint empty{"t:0:0;", true, 0};
    const BookFingerprint filled{"t:1:1;", false, 0};
    const BookFingerprint edited{"t:1:2;", false, 0};
    AutoBackupState never;
    AutoBackupState written;
    written.fingerprint = filled.text;
    written.written_at = START;

    struct Case {
        const char* what;
        const AutoBackupState& state;
        const BookFingerprint& book;
        bool at_start;
        std::int64_t now;
        bool due;
    };
    const Case cases[] = {
        {"a fresh, empty grade book", never, empty, true, START, false},
        {"the first start with data", never, filled, true, START, true},
        {"unchanged since the last archive", written, filled, true, START + DAY, false},
        {"changed, at the next start", written, edited, true, START + HOUR, true},
        {"changed, within 4 hours while running", written, edited, false, START + 3 * HOUR, false},
        {"changed, 4 hours later", written, edited, false, START + 4 * HOUR, true},
        {"emptied after an archive", written, empty, false, START + 5 * HOUR, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(auto_backup_due(c.state, c.book, c.at_start, c.now), c.due) << c.what;
}

TEST(BackupReminder, NamesTheAgeOnceSevenDaysOrTwoHundredResultChangesHavePassed) {
    AutoBackupState state;
    state.outside_at = START;
    struct Case {
        std::int64_t now;
        std::int64_t changes;
        std::optional<std::string> text;
    };
    const Case cases[] = {
        {START + 7 * DAY, 200, std::nullopt},
        {START + 9 * DAY, 0, "Letzte Sicherung außerhalb dieses Computers: vor 9 Tagen"},
        {START + 7 * DAY + HOUR, 0, "Letzte Sicherung außerhalb dieses Computers: vor 7 Tagen"},
        {START + HOUR, 201, "Letzte Sicherung außerhalb dieses Computers: heute"},
        {START + DAY, 201, "Letzte Sicherung außerhalb dieses Computers: vor 1 Tag"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(backup_reminder_text(state, c.changes, false, c.now), c.text) << c.now - START;

    const AutoBackupState never;
    EXPECT_EQ(backup_reminder_text(never, 0, true, START), std::nullopt);
    EXPECT_EQ(backup_reminder_text(never, 0, false, START),
              "Noch keine Sicherung außerhalb dieses Computers");
}

class AutoBackupTest : public DataFolderTest {
  protected:
    void SetUp() override {
        DataFolderTest::SetUp();
        forget_backup_password();
        make_database(m_settings.database_path, "live");
    }
    void TearDown() override {
        forget_backup_password();
        DataFolderTest::TearDown();
    }
    void choose_second_folder(const fs::path& folder) {
        BackupSettings choices;
        choices.second_folder = folder;
        save_backup_settings(m_settings, choices);
    }
    void add_school_year(const std::string& name) {
        DataFolderTest::add_school_year(m_settings.database_path, name);
    }
    std::vector<std::string> archives_in(const fs::path& folder) const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    pennrix::testing::TempDir m_stick{"pennrix-stick"};
};

TEST_F(AutoBackupTest, WritesIntoBothPlacesOnlyAfterChangesAndRecordsTheOutsideCopy) {
    choose_second_folder(m_stick.path());
    const auto first = run_auto_backup(m_settings, true, START);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->filename(), auto_backup_name(START));
    EXPECT_EQ(first->parent_path(), m_settings.backups_dir_path());
    EXPECT_TRUE(core::ZipReader(*first).contains("pennrix.sqlite3"));
    EXPECT_EQ(archives_in(m_stick.path()), std::vector<std::string>{auto_backup_name(START)});
    EXPECT_EQ(list_auto_backups(m_settings), std::vector<std::string>{auto_backup_name(START)});

    // No change: nothing, not even at the next start.
    EXPECT_FALSE(run_auto_backup(m_settings, true, START + 5 * HOUR));
    add_school_year("neu");
    EXPECT_FALSE(run_auto_backup(m_settings, false, START + 3 * HOUR));
    EXPECT_TRUE(run_auto_backup(m_settings, false, START + 4 * HOUR));
    // Of one day only the newest archive stays.
    EXPECT_EQ(archives_in(m_stick.path()),
              std::vector<std::string>{auto_backup_name(START + 4 * HOUR)});
    add_school_year("morgen");
    EXPECT_TRUE(run_auto_backup(m_settings, false, START + DAY));
    EXPECT_EQ(archives_in(m_stick.path()).size(), 2u);

    const auto state = load_auto_backup_state(m_settings);
    EXPECT_EQ(state.outside_at, START + DAY);
    EXPECT_TRUE(state.warnings.empty());
}

TEST_F(AutoBackupTest, AnEmptyGradeBookGetsNone) {
    fs::remove(m_settings.database_path);
    make_database(m_settings.database_path, "x");
    auto database = db::open_database(m_settings.database_path);
    database->exec("DELETE FROM grades_schoolyear");
    EXPECT_FALSE(run_auto_backup(m_settings, true, START));
    EXPECT_FALSE(fs::exists(m_settings.backups_dir_path() / auto_backup_name(START)));
}

TEST_F(AutoBackupTest, AVanishedOrRefusingSecondFolderIsAWarningAndTheLocalArchiveStays) {
    choose_second_folder(m_stick.path() / "ausgesteckt");
    ASSERT_TRUE(run_auto_backup(m_settings, true, START));
    auto state = load_auto_backup_state(m_settings);
    ASSERT_EQ(state.warnings.size(), 1u);
    EXPECT_NE(state.warnings[0].find("ist nicht erreichbar"), std::string::npos);
    EXPECT_FALSE(state.outside_at);

    // A folder that takes no file (here: a folder stands where the copy must go).
    choose_second_folder(m_stick.path());
    fs::create_directories(m_stick.path() / (auto_backup_name(START + DAY) + ".unfertig/x"));
    add_school_year("neu");
    ASSERT_TRUE(run_auto_backup(m_settings, false, START + DAY));
    state = load_auto_backup_state(m_settings);
    ASSERT_EQ(state.warnings.size(), 1u);
    EXPECT_NE(state.warnings[0].find("konnte nicht in den zweiten Ordner"), std::string::npos)
        << state.warnings[0];
    EXPECT_FALSE(state.outside_at);
    EXPECT_EQ(list_auto_backups(m_settings).size(), 2u);
    EXPECT_FALSE(fs::exists(m_stick.path() / auto_backup_name(START + DAY)));
}

TEST_F(AutoBackupTest, RotationRemovesOldAutomaticArchivesOnlyInBothPlaces) {
    choose_second_folder(m_stick.path());
    for (const fs::path& folder : {m_settings.backups_dir_path(), m_stick.path()}) {
        fs::create_directories(folder);
        for (int week = 1; week <= 12; ++week)
            write_file(folder / auto_backup_name(START - week * 7 * DAY), "alt");
        write_file(folder / "Pennrix-Backup-2026-01-01_10-00-00.zip", "download");
        // What a run cut short leaves behind, and a partial file of another kind.
        write_file(folder / (auto_backup_name(START - DAY) + ".unfertig"), "halb");
        write_file(folder / "Pennrix-Backup-2026-01-01_10-00-00.zip.unfertig", "fremd");
    }
    ASSERT_TRUE(run_auto_backup(m_settings, true, START));
    for (const fs::path& folder : {m_settings.backups_dir_path(), m_stick.path()}) {
        const auto names = archives_in(folder);
        // The new archive and 7 older weeks: 8 weeks with archives.
        EXPECT_EQ(std::count_if(names.begin(), names.end(),
                                [](const std::string& name) { return is_auto_backup_name(name); }),
                  8)
            << folder;
        EXPECT_TRUE(fs::exists(folder / "Pennrix-Backup-2026-01-01_10-00-00.zip"));
        EXPECT_TRUE(fs::exists(folder / "Pennrix-Backup-2026-01-01_10-00-00.zip.unfertig"));
        EXPECT_FALSE(fs::exists(folder / (auto_backup_name(START - DAY) + ".unfertig")));
        EXPECT_TRUE(fs::exists(folder / auto_backup_name(START)));
        EXPECT_FALSE(fs::exists(folder / auto_backup_name(START - 12 * 7 * DAY)));
    }
}

TEST_F(AutoBackupTest, WaitsForThePasswordWhenOneIsSetButNotEntered) {
    BackupSettings choices;
    choices.password = derive_password("Sonnenblume-42");
    save_backup_settings(m_settings, choices);
    EXPECT_FALSE(run_auto_backup(m_settings, true, START));
    auto state = load_auto_backup_state(m_settings);
    ASSERT_EQ(state.warnings.size(), 1u);
    EXPECT_NE(state.warnings[0].find("ausgesetzt"), std::string::npos);

    remember_backup_password("Sonnenblume-42");
    const auto archive = run_auto_backup(m_settings, false, START + HOUR);
    ASSERT_TRUE(archive);
    EXPECT_TRUE(core::ZipReader(*archive).has_encrypted_members());
    EXPECT_TRUE(load_auto_backup_state(m_settings).warnings.empty());
}

TEST_F(AutoBackupTest, TheNewestGoodArchiveIsOfferedAfterDamage) {
    choose_second_folder(m_stick.path());
    EXPECT_FALSE(newest_good_auto_backup(m_settings));
    const auto good = run_auto_backup(m_settings, true, START);
    ASSERT_TRUE(good);
    // A newer archive that is damaged, and a newer one in the second folder that is no archive.
    write_file(m_settings.backups_dir_path() / auto_backup_name(START + DAY),
               read_file(*good).substr(0, 300));
    write_file(m_stick.path() / auto_backup_name(START + 2 * DAY), "kein ZIP");
    EXPECT_EQ(newest_good_auto_backup(m_settings), *good);
    EXPECT_TRUE(no_work_folder_left());
}

}  // namespace
}  // namespace pennrix::maintenance
