#include "core/zip_archive.h"

#include <sys/stat.h>
#include <zip.h>

#include <fstream>

namespace pennrix::core {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t READ_BLOCK = 262144;

std::string error_text(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}

}  // namespace

ZipWriter::ZipWriter(const fs::path& path) {
    int code = 0;
    m_archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (m_archive == nullptr)
        throw ZipFailed(error_text(code));
}

ZipWriter::~ZipWriter() {
    if (m_archive != nullptr)
        zip_discard(m_archive);
}

std::int64_t ZipWriter::add_source(const std::string& name, zip_source_t* source) {
    if (source == nullptr)
        throw ZipFailed(zip_strerror(m_archive));
    const zip_int64_t index =
        zip_file_add(m_archive, name.c_str(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    if (index < 0) {
        zip_source_free(source);
        throw ZipFailed(zip_strerror(m_archive));
    }
    if (zip_set_file_compression(m_archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 0) <
        0)
        throw ZipFailed(zip_strerror(m_archive));
    return index;
}

void ZipWriter::add_bytes(const std::string& name, std::string bytes) {
    m_buffers.push_back(std::make_unique<std::string>(std::move(bytes)));
    const std::string& kept = *m_buffers.back();
    add_source(name, zip_source_buffer(m_archive, kept.data(), kept.size(), 0));
}

void ZipWriter::add_file(const std::string& name, const fs::path& source) {
    const auto index = add_source(name, zip_source_file(m_archive, source.c_str(), 0, -1));
    struct stat status {};
    if (::stat(source.c_str(), &status) == 0) {
        const zip_uint32_t attributes = static_cast<zip_uint32_t>(status.st_mode & 0xFFFF) << 16;
        zip_file_set_external_attributes(m_archive, static_cast<zip_uint64_t>(index), 0,
                                         ZIP_OPSYS_UNIX, attributes);
    }
}

void ZipWriter::close() {
    if (zip_close(m_archive) != 0)
        throw ZipFailed(zip_strerror(m_archive));
    m_archive = nullptr;
    m_buffers.clear();
}

ZipReader::ZipReader(const fs::path& path) {
    std::error_code error;
    // libzip opens an empty file as an empty archive; no program writes such a file.
    if (fs::file_size(path, error) == 0 || error)
        throw NotAZipArchive("empty or unreadable file");
    int code = 0;
    m_archive = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (m_archive == nullptr)
        throw NotAZipArchive(error_text(code));
    const zip_int64_t count = zip_get_num_entries(m_archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        const char* name = zip_get_name(m_archive, index, ZIP_FL_ENC_GUESS);
        if (name == nullptr)
            throw ZipFailed(zip_strerror(m_archive));
        ZipMember member{index, name};
        member.is_directory = !member.name.empty() && member.name.back() == '/';
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        if (zip_file_get_external_attributes(m_archive, index, 0, &system, &attributes) == 0 &&
            system == ZIP_OPSYS_UNIX) {
            const auto mode = attributes >> 16;
            member.is_symlink = (mode & S_IFMT) == S_IFLNK;
            member.unix_mode = mode & 07777;
        }
        m_members.push_back(std::move(member));
    }
}

ZipReader::~ZipReader() {
    if (m_archive != nullptr)
        zip_discard(m_archive);
}

bool ZipReader::contains(std::string_view name) const {
    for (const ZipMember& member : m_members) {
        if (member.name == name)
            return true;
    }
    return false;
}

void ZipReader::extract(const ZipMember& member, const fs::path& destination) const {
    if (member.is_directory) {
        fs::create_directories(destination);
        return;
    }
    fs::create_directories(destination.parent_path());
    zip_file_t* file = zip_fopen_index(m_archive, member.index, 0);
    if (file == nullptr)
        throw ZipFailed(zip_strerror(m_archive));
    std::ofstream out(destination, std::ios::binary | std::ios::trunc);
    std::string block(READ_BLOCK, '\0');
    zip_int64_t read = 0;
    while (out && (read = zip_fread(file, block.data(), block.size())) > 0)
        out.write(block.data(), read);
    const std::string reason = read < 0 ? zip_file_strerror(file) : "";
    zip_fclose(file);
    out.close();
    if (read < 0)
        throw ZipFailed(reason);
    if (!out)
        throw ZipFailed("cannot write " + destination.string());
    if (member.unix_mode != 0)
        fs::permissions(destination, static_cast<fs::perms>(member.unix_mode & 0777));
}

bool lies_within(const fs::path& folder, const fs::path& path) {
    const fs::path base = fs::weakly_canonical(folder);
    const fs::path target = fs::weakly_canonical(path);
    auto target_part = target.begin();
    for (const fs::path& part : base) {
        if (part.empty())
            continue;  // the empty last piece of a folder path written with a trailing "/"
        if (target_part == target.end() || *target_part != part)
            return false;
        ++target_part;
    }
    return true;
}

void extract_all_safely(const ZipReader& archive, const fs::path& folder) {
    for (const ZipMember& member : archive.members()) {
        if (member.is_symlink || !lies_within(folder, folder / member.name))
            throw UnsafeZipPath(member.name);
    }
    for (const ZipMember& member : archive.members()) {
        const fs::path destination = fs::weakly_canonical(folder / member.name);
        if (destination == fs::weakly_canonical(folder))
            continue;
        archive.extract(member, destination);
    }
}

}  // namespace pennrix::core
