#include "config/secret_key.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "core/crypto.h"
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

// Writes a new key; O_EXCL makes sure a key written by someone else in the meantime is kept.
// Gives false when the file appeared meanwhile.
bool write_new_key(const std::filesystem::path& file, const std::string& key, bool replace_empty) {
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (replace_empty ? O_TRUNC : O_EXCL);
    int fd = ::open(file.c_str(), flags, 0600);
    if (fd < 0) {
        if (errno == EEXIST)
            return false;
        throw std::system_error(errno, std::generic_category(),
                                "Schlüsseldatei nicht anlegbar: " + file.string());
    }
    std::size_t written = 0;
    while (written < key.size()) {
        ssize_t n = ::write(fd, key.data() + written, key.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            int error = errno;
            ::close(fd);
            throw std::system_error(error, std::generic_category(),
                                    "Schlüsseldatei nicht schreibbar: " + file.string());
        }
        written += static_cast<std::size_t>(n);
    }
    (void)::fchmod(fd, 0600);  // a failure to restrict the mode is ignored
    ::close(fd);
    return true;
}

}  // namespace

std::string load_or_create_secret_key(const std::filesystem::path& data_dir) {
    const std::filesystem::path file = data_dir / "secret_key";
    std::error_code error;
    if (std::filesystem::exists(file, error)) {
        std::string key = read_key(file);
        if (!key.empty())
            return key;
        // An empty file (an interrupted first start) would sign every cookie with an empty key.
        std::string fresh = core::base64url_encode(core::random_bytes(KEY_BYTES));
        write_new_key(file, fresh, true);
        return fresh;
    }
    std::string key = core::base64url_encode(core::random_bytes(KEY_BYTES));
    if (!write_new_key(file, key, false))
        return read_key(file);
    return key;
}

}  // namespace pennrix::config
