#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "backup_fixture.h"
#include "core/zip_archive.h"
#include "maintenance/backup/backup_archive.h"
#include "maintenance/backup/backup_error.h"
#include "maintenance/backup/backup_settings.h"
#include "maintenance/backup/restore.h"

namespace pennrix::maintenance {
namespace {

namespace fs = std::filesystem;
using testing::DataFolderTest;
using testing::read_file;
using testing::write_file;

constexpr const char* PASSWORD = "Kastanie im Herbst 7";

// Debian's 7-Zip ("7zip"): exit status 0 when every member tests fine with the password.
int seven_zip_test(const fs::path& archive, const std::string& password) {
    const std::string command =
        "7zz t -bso0 -bse0 -bsp0 '-p" + password + "' '" + archive.string() + "' > /dev/null 2>&1";
    return std::system(command.c_str());
}

class EncryptedBackupTest : public DataFolderTest {
  protected:
    void SetUp() override {
        DataFolderTest::SetUp();
        forget_backup_password();
        make_database(m_settings.database_path, "live");
        write_file(m_settings.media_root / "students/4/a.jpg", "photo a");
        BackupSettings choices;
        choices.password = derive_password(PASSWORD);
        save_backup_settings(m_settings, choices);
    }
    void TearDown() override {
        forget_backup_password();
        DataFolderTest::TearDown();
    }
    // A backup taken now and kept outside the temporary folder.
    fs::path encrypted_backup() {
        remember_backup_password(PASSWORD);
        const fs::path archive = create_backup_zip(m_settings);
        const fs::path kept = m_uploads.path() / archive.filename();
        fs::copy_file(archive, kept);
        fs::remove_all(archive.parent_path());
        return kept;
    }
    std::string restore_error(const fs::path& upload, const std::string& password) {
        RestoreHooks hooks;
        hooks.write_upload = [upload](const fs::path& to) { fs::copy_file(upload, to); };
        hooks.password = password;
        try {
            restore_backup(m_settings, hooks);
        } catch (const BackupError& error) {
            return error.what();
        }
        return "";
    }

    pennrix::testing::TempDir m_uploads{"pennrix-uploads"};
};

TEST_F(EncryptedBackupTest, ThePasswordIsStoredOnlyAsASaltedDerivation) {
    const std::string stored = read_file(backup_settings_path(m_settings));
    EXPECT_EQ(stored.find(PASSWORD), std::string::npos);
    EXPECT_EQ(fs::status(backup_settings_path(m_settings)).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    const auto choices = load_backup_settings(m_settings);
    ASSERT_TRUE(choices.password);
    EXPECT_TRUE(password_matches(*choices.password, PASSWORD));
    EXPECT_FALSE(password_matches(*choices.password, "Kastanie im Herbst 8"));
    // The same password twice gives two salts and two hashes.
    const auto again = derive_password(PASSWORD);
    EXPECT_NE(again.salt, choices.password->salt);
    EXPECT_NE(again.hash, choices.password->hash);
}

TEST_F(EncryptedBackupTest, NoArchiveIsWrittenBeforeThePasswordIsEntered) {
    try {
        create_backup_zip(m_settings);
        FAIL() << "an archive was written without the password";
    } catch (const BackupError& error) {
        EXPECT_EQ(std::string(error.what()), PASSWORD_NOT_ENTERED);
    }
    EXPECT_TRUE(no_work_folder_left());
}

TEST_F(EncryptedBackupTest, EveryMemberIsEncryptedAndSevenZipReadsItWithThePasswordOnly) {
    const fs::path archive = encrypted_backup();
    const core::ZipReader reader(archive);
    for (const auto& member : reader.members())
        EXPECT_TRUE(member.is_encrypted) << member.name;
    EXPECT_THROW(reader.read("pennrix.sqlite3"), core::WrongZipPassword);

    EXPECT_EQ(seven_zip_test(archive, PASSWORD), 0);
    EXPECT_NE(seven_zip_test(archive, "falsch"), 0);
}

TEST_F(EncryptedBackupTest, ARestoreNeedsTheRightPasswordAndAWrongOneChangesNothing) {
    const fs::path archive = encrypted_backup();
    make_database(m_uploads.path() / "other.sqlite3", "später");
    fs::copy_file(m_uploads.path() / "other.sqlite3", m_settings.database_path,
                  fs::copy_options::overwrite_existing);
    const std::string database_before = read_file(m_settings.database_path);

    EXPECT_NE(restore_error(archive, "").find("mit einem Passwort verschlüsselt"),
              std::string::npos);
    EXPECT_EQ(restore_error(archive, "falsch"),
              "Das Passwort passt nicht zu diesem Backup. Es wurde nichts verändert.");
    EXPECT_EQ(read_file(m_settings.database_path), database_before);
    EXPECT_FALSE(fs::exists(m_settings.backups_dir_path()) &&
                 !fs::is_empty(m_settings.backups_dir_path()))
        << "no safety folder for a refused restore";
    EXPECT_TRUE(no_work_folder_left());

    EXPECT_EQ(restore_error(archive, PASSWORD), "");
    EXPECT_EQ(marker_of(m_settings.database_path), "live");
    EXPECT_EQ(read_file(m_settings.media_root / "students/4/a.jpg"), "photo a");
}

TEST_F(EncryptedBackupTest, WithoutAPasswordArchivesStayPlain) {
    save_backup_settings(m_settings, BackupSettings{});
    const fs::path archive = create_backup_zip(m_settings);
    EXPECT_FALSE(core::ZipReader(archive).has_encrypted_members());
    fs::remove_all(archive.parent_path());
}

}  // namespace
}  // namespace pennrix::maintenance
