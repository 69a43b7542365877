#include "core/zip_archive.h"

#include <sys/stat.h>
#include <zip.h>

#include <algorithm>
#include <fstream>
#include <limits>

namespace pennrix::core {

namespace fs = std::filesystem;

namespace {

// 262144 bytes are 256 KiB: extract() holds one such block at a time, so its memory use does not
// grow with the member.
constexpr std::size_t READ_BLOCK = 262144;

// A failed zip_open returns a bare code and no archive to ask for a message. The text is copied
// before zip_error_fini, which may free it.
std::string error_text(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}

// Opening a member is where libzip checks the password (WinZip AES carries a verifier).
zip_file_t* open_member(zip_t* archive, std::uint64_t index) {
    zip_file_t* file = zip_fopen_index(archive, index, 0);
    if (file != nullptr)
        return file;
    const int code = zip_error_code_zip(zip_get_error(archive));
    if (code == ZIP_ER_NOPASSWD || code == ZIP_ER_WRONGPASSWD)
        throw WrongZipPassword(zip_strerror(archive));
    throw ZipFailed(zip_strerror(archive));
}

}  // namespace

ZipWriter::ZipWriter(const fs::path& path) {
    int code = 0;
    m_archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (m_archive == nullptr)
        throw ZipFailed(error_text(code));
}

ZipWriter::ZipWriter(int deflate_level) : m_deflate_level(deflate_level) {
    zip_error_t error;
    zip_error_init(&error);
    m_memory = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (m_memory != nullptr)
        m_archive = zip_open_from_source(m_memory, ZIP_TRUNCATE, &error);
    // The message belongs to the error object, so it is copied before zip_error_fini, on success
    // too.
    const std::string reason = zip_error_strerror(&error);
    zip_error_fini(&error);
    if (m_archive == nullptr) {
        // A failed open does not take over the source, so it is released here; the destructor does
        // not run for a constructor that throws.
        if (m_memory != nullptr)
            zip_source_free(m_memory);
        throw ZipFailed(reason);
    }
    // The finished bytes stay in the buffer after zip_close, which would otherwise free it.
    zip_source_keep(m_memory);
}

ZipWriter::~ZipWriter() {
    // Still set when close() was not reached or failed: zip_discard then drops the pending members
    // without writing them. The buffer has a reference of its own, released separately.
    if (m_archive != nullptr)
        zip_discard(m_archive);
    if (m_memory != nullptr)
        zip_source_free(m_memory);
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
    if (zip_set_file_compression(m_archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE,
                                 static_cast<zip_uint32_t>(m_deflate_level)) < 0)
        throw ZipFailed(zip_strerror(m_archive));
    if (!m_password.empty() && zip_file_set_encryption(m_archive, static_cast<zip_uint64_t>(index),
                                                       ZIP_EM_AES_256, m_password.c_str()) < 0)
        throw ZipFailed(zip_strerror(m_archive));
    return index;
}

void ZipWriter::encrypt_with(std::string password) {
    if (!password.empty() && zip_encryption_method_supported(ZIP_EM_AES_256, 1) == 0)
        throw ZipFailed("this libzip cannot encrypt with AES-256");
    m_password = std::move(password);
}

void ZipWriter::add_bytes(const std::string& name, std::string bytes) {
    // libzip keeps the bare pointer. Each string sits in its own allocation because a growing
    // vector moves its elements, and a short string holds its bytes inside the object, so their
    // address would change.
    m_buffers.push_back(std::make_unique<std::string>(std::move(bytes)));
    const std::string& kept = *m_buffers.back();
    add_source(name, zip_source_buffer(m_archive, kept.data(), kept.size(), 0));
}

void ZipWriter::add_file(const std::string& name, const fs::path& source) {
    const auto index = add_source(name, zip_source_file(m_archive, source.c_str(), 0, -1));
    struct stat status {};
    if (::stat(source.c_str(), &status) == 0) {
        // The upper 16 bits carry the Unix mode, file type included: a regular file with mode
        // 0100644 (0x81A4) gives 0x81A40000. list_members() shifts it back. When stat fails, the
        // member stays without a stored mode.
        const zip_uint32_t attributes = static_cast<zip_uint32_t>(status.st_mode & 0xFFFF) << 16;
        zip_file_set_external_attributes(m_archive, static_cast<zip_uint64_t>(index), 0,
                                         ZIP_OPSYS_UNIX, attributes);
    }
}

void ZipWriter::close() {
    // After a failure libzip keeps the archive open, so the pointer stays set for the destructor.
    // After success the handle is gone and must be cleared, and the buffers are no longer read.
    if (zip_close(m_archive) != 0)
        throw ZipFailed(zip_strerror(m_archive));
    m_archive = nullptr;
    m_buffers.clear();
}

std::string ZipWriter::finish() {
    if (m_memory == nullptr)
        throw std::logic_error("finish() is for archives in memory");
    // Must come first: the buffer has neither the archive's bytes nor its final size until
    // zip_close has written them.
    close();
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_source_stat(m_memory, &stat) != 0 || zip_source_open(m_memory) != 0)
        throw ZipFailed(zip_error_strerror(zip_source_error(m_memory)));
    std::string bytes(static_cast<std::size_t>(stat.size), '\0');
    const zip_int64_t read = zip_source_read(m_memory, bytes.data(), stat.size);
    zip_source_close(m_memory);
    if (read < 0 || static_cast<zip_uint64_t>(read) != stat.size)
        throw ZipFailed("the finished archive cannot be read back");
    return bytes;
}

ZipReader::ZipReader(const fs::path& path) {
    std::error_code error;
    // libzip opens an empty file as an empty archive; no program writes such a file.
    if (fs::file_size(path, error) == 0 || error)
        throw NotAZipArchive("empty or unreadable file");
    int code = 0;
    // ZIP_CHECKCONS makes libzip compare the directory with the members' own headers and refuse an
    // archive where they disagree.
    m_archive = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (m_archive == nullptr)
        throw NotAZipArchive(error_text(code));
    list_members();
}

ZipReader::ZipReader(std::string_view bytes) {
    // As with files: libzip would open empty bytes as an empty archive.
    if (bytes.empty())
        throw NotAZipArchive("empty input");
    zip_error_t error;
    zip_error_init(&error);
    // The 0 tells libzip not to free the bytes; it reads them in place. After a successful open
    // the archive owns the source, so no extra reference is kept.
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    if (source != nullptr) {
        m_archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
        if (m_archive == nullptr)
            zip_source_free(source);
    }
    const std::string reason = zip_error_strerror(&error);
    zip_error_fini(&error);
    if (m_archive == nullptr)
        throw NotAZipArchive(reason);
    list_members();
}

void ZipReader::list_members() {
    const zip_int64_t count = zip_get_num_entries(m_archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        const char* name = zip_get_name(m_archive, index, ZIP_FL_ENC_GUESS);
        if (name == nullptr)
            throw ZipFailed(zip_strerror(m_archive));
        ZipMember member{index, name};
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(m_archive, index, 0, &stat) == 0) {
            if ((stat.valid & ZIP_STAT_SIZE) != 0)
                member.size = stat.size;
            if ((stat.valid & ZIP_STAT_COMP_SIZE) != 0)
                member.compressed_size = stat.comp_size;
            if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) != 0)
                member.is_encrypted = stat.encryption_method != ZIP_EM_NONE;
        }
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

bool ZipReader::has_encrypted_members() const {
    return std::any_of(m_members.begin(), m_members.end(),
                       [](const ZipMember& member) { return member.is_encrypted; });
}

void ZipReader::decrypt_with(const std::string& password) {
    if (zip_set_default_password(m_archive, password.empty() ? nullptr : password.c_str()) != 0)
        throw ZipFailed(zip_strerror(m_archive));
}

bool ZipReader::contains(std::string_view name) const {
    for (const ZipMember& member : m_members) {
        if (member.name == name)
            return true;
    }
    return false;
}

std::optional<std::string> ZipReader::read(std::string_view name) const {
    return read(name, std::numeric_limits<std::uint64_t>::max());
}

std::optional<std::string> ZipReader::read(std::string_view name, std::uint64_t max_bytes) const {
    const ZipMember* found = nullptr;
    for (const ZipMember& member : m_members) {
        if (member.name == name) {
            found = &member;
            break;
        }
    }
    if (found == nullptr)
        return std::nullopt;
    if (found->size > max_bytes)
        throw ZipTooLarge(found->name);
    zip_file_t* file = open_member(m_archive, found->index);
    // Read to the end, whatever size the directory states: that also checks the checksum. The
    // stated size only sets aside room, within reason.
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(found->size, 64u << 20)));
    std::string block(READ_BLOCK, '\0');
    zip_int64_t read = 0;
    while ((read = zip_fread(file, block.data(), block.size())) > 0) {
        if (bytes.size() + static_cast<std::uint64_t>(read) > max_bytes) {
            zip_fclose(file);
            throw ZipTooLarge(found->name);
        }
        bytes.append(block.data(), static_cast<std::size_t>(read));
    }
    const std::string reason = read < 0 ? zip_file_strerror(file) : "";
    zip_fclose(file);
    if (read < 0)
        throw ZipFailed(reason);
    return bytes;
}

void ZipReader::extract(const ZipMember& member, const fs::path& destination,
                        ExtractedModes modes) const {
    if (member.is_directory) {
        fs::create_directories(destination);
        return;
    }
    fs::create_directories(destination.parent_path());
    zip_file_t* file = open_member(m_archive, member.index);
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
    if (modes == ExtractedModes::Private)
        fs::permissions(destination, fs::perms::owner_read | fs::perms::owner_write);
    else if (member.unix_mode != 0)
        fs::permissions(destination, static_cast<fs::perms>(member.unix_mode & 0777));
}

void check_stated_sizes(const ZipReader& archive, const UnpackLimits& limits) {
    if (limits.max_ratio == 0)
        throw std::logic_error("an unpack ratio of 0 admits nothing");
    std::uint64_t total = 0;
    for (const ZipMember& member : archive.members()) {
        if (member.size > limits.max_member_bytes)
            throw ZipTooLarge(member.name);
        // Divided, not multiplied, so that no product can overflow; a packed size of 0 counts.
        if (member.size > limits.ratio_floor_bytes &&
            member.size / limits.max_ratio > member.compressed_size)
            throw ZipTooLarge(member.name);
        total += member.size;  // each at most max_member_bytes, so no overflow in practice
        if (total > limits.max_total_bytes)
            throw ZipTooLarge("");
    }
}

bool lies_within(const fs::path& folder, const fs::path& path) {
    const fs::path base = fs::weakly_canonical(folder);
    const fs::path target = fs::weakly_canonical(path);
    auto target_part = target.begin();
    for (const fs::path& part : base) {
        if (part.empty())
            continue;  // the empty last piece of a folder path written with a trailing "/"
        // The folder's parts must be a prefix of the path's parts. "/a" against the folder "/a/b"
        // runs out of parts and fails; the folder itself passes.
        if (target_part == target.end() || *target_part != part)
            return false;
        ++target_part;
    }
    return true;
}

void extract_all_safely(const ZipReader& archive, const fs::path& folder, ExtractedModes modes) {
    for (const ZipMember& member : archive.members()) {
        if (member.is_symlink || !lies_within(folder, folder / member.name))
            throw UnsafeZipPath(member.name);
    }
    for (const ZipMember& member : archive.members()) {
        const fs::path destination = fs::weakly_canonical(folder / member.name);
        if (destination == fs::weakly_canonical(folder))
            continue;
        archive.extract(member, destination, modes);
    }
    if (modes != ExtractedModes::Private)
        return;
    // Folders come from member names as well as from folder members; all of them are private.
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_directory() && !entry.is_symlink())
            fs::permissions(entry.path(), fs::perms::owner_all);
    }
}

}  // namespace pennrix::core
