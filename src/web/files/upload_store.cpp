/*
 * Stores an upload by letting the file system decide who gets a name. store_upload asks for one
 * candidate after another, and link_spooled or create_and_fill claims it in a single exclusive
 * system call. The returned Claim says whether to stop, go on to the next name or fall back from
 * linking to copying. Looking first whether the name exists would leave a gap in which another
 * upload could take it.
 */
#include "web/files/upload_store.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <system_error>

namespace pennrix::web {

namespace {

// Names tried before giving up; random suffixes make a second clash already unlikely.
constexpr int MAX_ATTEMPTS = 50;

// Being noreturn lets link_spooled end with this call without returning a value.
[[noreturn]] void throw_errno(const std::string& what) {
    throw std::system_error(errno, std::generic_category(), what);
}

void write_all(int fd, std::string_view bytes, const std::filesystem::path& target) {
    while (!bytes.empty()) {
        // write may take fewer bytes than offered: if 40000 of 65536 are taken, the next round
        // offers the other 25536.
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        // A signal arrived before any byte was written; the same bytes are offered again.
        if (written < 0 && errno == EINTR)
            continue;
        // Zero counts as failure too, since the loop might otherwise never end.
        if (written <= 0)
            throw_errno("cannot write " + target.string());
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

void copy_into(int fd, const std::filesystem::path& source, const std::filesystem::path& target) {
    std::ifstream in(source, std::ios::binary);
    if (!in)
        throw_errno("cannot read " + source.string());
    char buffer[65536];
    while (in) {
        // The last read usually comes up short and sets the fail state, but gcount still tells how
        // many bytes arrived, and they are written before the loop ends. A file of exactly 65536
        // bytes takes a second round with no bytes, which write_all passes over.
        in.read(buffer, sizeof buffer);
        write_all(fd, std::string_view(buffer, static_cast<std::size_t>(in.gcount())), target);
    }
    // The fail state is normal at the end of the file; only bad means a read error.
    if (in.bad())
        throw_errno("cannot read " + source.string());
}

// Fills the exclusively created file; on failure the file goes again.
void fill_new_file(int fd, const UploadedFile& upload, const std::filesystem::path& target) {
    try {
        if (upload.spooled_path) {
            copy_into(fd, *upload.spooled_path, target);
        } else {
            write_all(fd, upload.content, target);
        }
        // Forces the data to disk, so a late write error shows while the file can still be removed
        // and not after the upload was reported as stored.
        if (::fsync(fd) != 0)
            throw_errno("cannot write " + target.string());
    } catch (...) {
        ::close(fd);
        ::unlink(target.c_str());
        throw;
    }
    // close can report a delayed write error, so its result counts. It stands outside the try
    // block because the handler there would close the descriptor a second time.
    if (::close(fd) != 0) {
        ::unlink(target.c_str());
        throw_errno("cannot write " + target.string());
    }
}

// Stored ends the search, Taken leads to the next candidate, NeedsCopy tries the same name again
// by copying.
enum class Claim { Stored, Taken, NeedsCopy };

Claim link_spooled(const UploadedFile& upload, const std::filesystem::path& target) {
    // link never replaces an existing name. On success no bytes are copied: the spooled file and
    // the target are two names for the same data.
    if (::link(upload.spooled_path->c_str(), target.c_str()) == 0)
        return Claim::Stored;
    if (errno == EEXIST)
        return Claim::Taken;
    // The two folders lie on different file systems, links are not supported or allowed, or the
    // file has too many of them. Copying can still work in these cases.
    if (errno == EXDEV || errno == EPERM || errno == ENOTSUP || errno == EMLINK)
        return Claim::NeedsCopy;
    throw_errno("cannot store " + target.string());
}

Claim create_and_fill(const UploadedFile& upload, const std::filesystem::path& target) {
    // O_EXCL makes the existence check and the creation one step; O_CLOEXEC keeps the descriptor
    // out of programs started meanwhile.
    const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        if (errno == EEXIST)
            return Claim::Taken;
        throw_errno("cannot create " + target.string());
    }
    fill_new_file(fd, upload, target);
    return Claim::Stored;
}

}  // namespace

std::string store_upload(const UploadedFile& upload, const std::filesystem::path& media_root,
                         const NameCandidate& candidate) {
    for (int attempt = 0; attempt < MAX_ATTEMPTS; ++attempt) {
        // Must differ from one attempt to the next, or the same clash repeats until the attempts
        // run out.
        const std::string relative = candidate(attempt);
        const std::filesystem::path target = media_root / relative;
        // A candidate may contain folders of its own; those that already exist are no error.
        std::filesystem::create_directories(target.parent_path());
        // An upload held in memory has no file to link and goes straight to the copy.
        Claim claim = upload.spooled_path ? link_spooled(upload, target) : Claim::NeedsCopy;
        if (claim == Claim::NeedsCopy)
            claim = create_and_fill(upload, target);
        if (claim == Claim::Stored)
            return relative;
    }
    throw std::system_error(std::make_error_code(std::errc::file_exists),
                            "no free name for the upload in " + media_root.string());
}

}  // namespace pennrix::web
