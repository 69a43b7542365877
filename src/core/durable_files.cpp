/*
 * Puts new file contents and renames on disk so that they outlast a crash. A replacement is
 * written to a fresh temporary file, synced, renamed over the target, and then the target's folder
 * is synced. The order matters: a rename ahead of the data sync could leave the target's name on
 * incomplete contents. Failures surface as std::system_error.
 */
#include "core/durable_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "core/crypto.h"

namespace pennrix::core {

namespace {

constexpr std::size_t TEMPORARY_SUFFIX_LENGTH = 12;

[[noreturn]] void fail(int error, const std::string& what, const std::filesystem::path& path) {
    throw std::system_error(error, std::generic_category(), what + " " + path.string());
}

// Owns one file descriptor and closes it on every way out, including the throws from fail().
// Copying is deleted because two owners would close the same number twice.
class Descriptor {
  public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }

  private:
    int m_fd;
};

void sync_descriptor(const std::filesystem::path& path, int flags) {
    Descriptor fd(::open(path.c_str(), flags | O_CLOEXEC));
    if (fd.get() < 0)
        fail(errno, "cannot open", path);
    if (::fsync(fd.get()) != 0)
        fail(errno, "cannot sync", path);
}

// A bare file name has an empty parent path, which open() would refuse, so it becomes ".".
std::filesystem::path folder_of(const std::filesystem::path& path) {
    const auto parent = path.parent_path();
    return parent.empty() ? std::filesystem::path(".") : parent;
}

// The bytes in a fresh file beside the target, synced; gives its name.
std::filesystem::path write_temporary(const std::filesystem::path& target, std::string_view bytes,
                                      mode_t mode) {
    auto temporary = target;
    temporary += "." + random_alphanumeric(TEMPORARY_SUFFIX_LENGTH) + ".tmp";
    Descriptor fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
    if (fd.get() < 0)
        fail(errno, "cannot create", temporary);
    std::size_t written = 0;
    int error = 0;
    // write() may take only part of the bytes, so each round continues at `written`. EINTR matches
    // none of the branches and simply repeats the call.
    while (written < bytes.size() && error == 0) {
        const ssize_t n = ::write(fd.get(), bytes.data() + written, bytes.size() - written);
        if (n > 0)
            written += static_cast<std::size_t>(n);
        else if (n < 0 && errno != EINTR)
            error = errno;
        else if (n == 0)
            error = EIO;
    }
    // open() applied the umask to `mode`, and fchmod sets it exactly: 0664 under umask 022 is 0644
    // until this call.
    if (error == 0 && ::fchmod(fd.get(), mode) != 0)
        error = errno;
    if (error == 0 && ::fsync(fd.get()) != 0)
        error = errno;
    if (error != 0) {
        ::unlink(temporary.c_str());
        fail(error, "cannot write", temporary);
    }
    return temporary;
}

}  // namespace

void sync_file(const std::filesystem::path& path) {
    sync_descriptor(path, O_RDONLY);
}

void sync_folder(const std::filesystem::path& folder) {
    sync_descriptor(folder, O_RDONLY | O_DIRECTORY);
}

void replace_file_durably(const std::filesystem::path& target, std::string_view bytes,
                          mode_t mode) {
    const auto temporary = write_temporary(target, bytes, mode);
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        // Saved first, because unlink may overwrite errno.
        const int error = errno;
        ::unlink(temporary.c_str());
        fail(error, "cannot rename to", target);
    }
    sync_folder(folder_of(target));
}

void rename_durably(const std::filesystem::path& from, const std::filesystem::path& to) {
    std::filesystem::rename(from, to);
    // The folder with the new name is synced first, so that the old name's removal is not forced
    // to disk ahead of it.
    sync_folder(folder_of(to));
    if (folder_of(from) != folder_of(to))
        sync_folder(folder_of(from));
}

}  // namespace pennrix::core
