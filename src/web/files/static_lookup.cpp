#include "web/files/static_lookup.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <map>
#include <mutex>
#include <shared_mutex>
#include <system_error>

#include "web/files/content_type.h"
#include "web/files/safe_path.h"

namespace pennrix::web {

namespace fs = std::filesystem;

namespace {

// Far more than the program's own static files; a cache this full starts over.
constexpr std::size_t MAX_REMEMBERED = 256;

FileIdentity identity_of(const struct stat& info) {
    return {info.st_dev, info.st_ino, info.st_size, info.st_mtim};
}

bool same(const FileIdentity& a, const FileIdentity& b) {
    return a.device == b.device && a.inode == b.inode && a.size == b.size &&
           a.modified.tv_sec == b.modified.tv_sec && a.modified.tv_nsec == b.modified.tv_nsec;
}

std::optional<FoundFile> open_inside(const fs::path& root, const fs::path& relative) {
    const ResolvedPath resolved = resolve_inside(root, relative);
    if (resolved.location != PathLocation::Inside)
        return std::nullopt;
    const int fd = ::open(resolved.path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    auto opened = std::make_shared<const OpenedFile>(fd);
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    const auto modified = std::chrono::system_clock::time_point(
        std::chrono::seconds(static_cast<std::chrono::seconds::rep>(info.st_mtim.tv_sec)));
    return FoundFile{resolved.path, std::move(opened), identity_of(info), modified};
}

std::shared_ptr<const StaticLookup> look_up_afresh(const fs::path& root, const fs::path& relative) {
    auto file = open_inside(root, relative);
    if (!file)
        return nullptr;
    fs::path gzip_relative = relative;
    gzip_relative += ".gz";
    return std::make_shared<const StaticLookup>(StaticLookup{
        std::move(*file), open_inside(root, gzip_relative), guess_content_type(relative)});
}

bool still_named(const FoundFile& file) {
    struct stat info {};
    return ::stat(file.path.c_str(), &info) == 0 && same(identity_of(info), file.identity);
}

bool still_valid(const StaticLookup& lookup) {
    return still_named(lookup.file) && (!lookup.gzip_copy || still_named(*lookup.gzip_copy));
}

class RememberedLookups {
  public:
    std::shared_ptr<const StaticLookup> find(const std::string& key) const {
        std::shared_lock lock(m_mutex);
        const auto found = m_entries.find(key);
        return found == m_entries.end() ? nullptr : found->second;
    }
    void keep(const std::string& key, std::shared_ptr<const StaticLookup> lookup) {
        std::unique_lock lock(m_mutex);
        if (m_entries.size() >= MAX_REMEMBERED)
            m_entries.clear();
        m_entries[key] = std::move(lookup);
    }
    void forget(const std::string& key) {
        std::unique_lock lock(m_mutex);
        m_entries.erase(key);
    }

  private:
    mutable std::shared_mutex m_mutex;
    std::map<std::string, std::shared_ptr<const StaticLookup>, std::less<>> m_entries;
};

}  // namespace

std::shared_ptr<const StaticLookup> look_up_static_file(const fs::path& root,
                                                        const fs::path& relative, bool remember) {
    if (!remember)
        return look_up_afresh(root, relative);
    static RememberedLookups remembered;
    std::string key = root.native();
    key += '\0';
    key += relative.native();
    if (auto known = remembered.find(key); known && still_valid(*known))
        return known;
    // A gzip copy added beside an unchanged file is found once the file changes, as collecting
    // the static files rewrites both.
    auto lookup = look_up_afresh(root, relative);
    if (lookup)
        remembered.keep(key, lookup);
    else
        remembered.forget(key);
    return lookup;
}

}  // namespace pennrix::web
