#include "config/secret_key.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "core/crypto.h"
#include "core/durable_files.h"
#include "core/files.h"
#include "core/text.h"

namespace pennrix::config {

namespace {

constexpr std::size_t KEY_BYTES = 50;

std::string read_key(const std::filesystem::path& file) {
    auto content = core::read_file_bytes(file);
    if (!content) {
        throw std::system_error(errno, std::generic_category(),
                                "Schlüsseldatei nicht lesbar: " + file.string());
    }
    return core::trim(*content);
}

// Holds an exclusive lock on the data folder while it lives: two starts at the same moment take
// turns, so the second one reads the key the first one wrote.
class FolderLock {
  public:
    explicit FolderLock(const std::filesystem::path& folder)
        : m_fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        if (m_fd < 0 || ::flock(m_fd, LOCK_EX) != 0) {
            throw std::system_error(errno, std::generic_category(),
                                    "Datenordner nicht sperrbar: " + folder.string());
        }
    }
    ~FolderLock() { ::close(m_fd); }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

  private:
    int m_fd;
};

}  // namespace

std::string load_or_create_secret_key(const std::filesystem::path& data_dir) {
    const std::filesystem::path file = data_dir / "secret_key";
    const FolderLock lock(data_dir);
    std::error_code error;
    if (std::filesystem::exists(file, error)) {
        std::string key = read_key(file);
        if (!key.empty())
            return key;
        // An empty file (an interrupted first start of an older version) would sign every cookie
        // with an empty key: a new one replaces it.
    }
    std::string key = core::base64url_encode(core::random_bytes(KEY_BYTES));
    try {
        // Under a temporary name first: the key file exists only whole.
        core::replace_file_durably(file, key, 0600);
    } catch (const std::system_error& failure) {
        throw std::system_error(failure.code(), "Schlüsseldatei nicht anlegbar: " + file.string());
    }
    return key;
}

}  // namespace pennrix::config
