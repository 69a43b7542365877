// A data folder with a migrated database, photos and a private temporary folder for the
// backup and restore tests.
#pragma once

#include <gtest/gtest.h>
#include "db/connection.h"
#include "db/sqlite_engine.h"

#include <cstdlib>
#include <filesystem>
#include <string>

#include "config/settings.h"
#include "db/migrations.h"
#include "support/test_files.h"

namespace pennrix::maintenance::testing {

using pennrix::testing::read_file;
using pennrix::testing::TempDir;
using pennrix::testing::write_file;

class DataFolderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The code under test makes its temporary folders here, so a test can see what is left.
        m_old_tmpdir = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
        setenv("TMPDIR", m_tmp.path().c_str(), 1);
        m_settings.local_mode = true;
        m_settings.data_dir = m_data.path();
        m_settings.database_path = m_data.path() / "pennrix.sqlite3";
        m_settings.media_root = m_data.path() / "media";
        std::filesystem::create_directories(m_settings.media_root);
    }
    void TearDown() override {
        if (m_old_tmpdir.empty())
            unsetenv("TMPDIR");
        else
            setenv("TMPDIR", m_old_tmpdir.c_str(), 1);
    }

    // A migrated database with one school year named `marker`.
    static void make_database(const std::filesystem::path& path, const std::string& marker) {
        db::migrate(*db::open_database(path));
        add_school_year(path, marker);
    }
    static void add_school_year(const std::filesystem::path& path, const std::string& name) {
        auto database = db::open_database(path);
        auto insert = database->prepare(
            "INSERT INTO grades_schoolyear (name, starts_on, ends_on, "
            "is_active) VALUES (?, '2026-09-01', '2027-06-30', 1)");
        insert->bind(1, name);
        insert->exec();
    }
    static std::string marker_of(const std::filesystem::path& path) {
        auto database_file = db::open_sqlite(path, SQLITE_OPEN_READONLY, 0);
        db::Connection& database = *database_file;
        return db::single_text(database, "SELECT name FROM grades_schoolyear");
    }
    // True when no work folder of a backup or restore is left in the temporary folder.
    bool no_work_folder_left() const {
        for (const auto& entry : std::filesystem::directory_iterator(m_tmp.path())) {
            const std::string name = entry.path().filename().string();
            if (name.starts_with("pennrix-restore-") || name.starts_with("pennrix-backup-"))
                return false;
        }
        return true;
    }

    TempDir m_data{"pennrix-data"};
    TempDir m_tmp{"pennrix-tmp"};
    config::Settings m_settings;
    std::string m_old_tmpdir;
};

}  // namespace pennrix::maintenance::testing
