// ZIP archives on libzip, in files or in memory: writing members with Deflate, listing,
// reading and unpacking members.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct zip;
struct zip_source;

namespace pennrix::core {

// An archive could not be opened, read or written; carries libzip's (English) reason.
class ZipFailed : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The file is no ZIP archive at all (also an empty file): a case of its own, since callers
// answer it with a message of their own.
class NotAZipArchive : public ZipFailed {
  public:
    using ZipFailed::ZipFailed;
};

// Writes a new archive into a file or into memory. Every member is compressed with Deflate.
class ZipWriter {
  public:
    // The file appears complete at close() and replaces one of the same name.
    explicit ZipWriter(const std::filesystem::path& path);
    // The archive is kept in memory; finish() gives its bytes. A Deflate level from 1 (fastest)
    // to 9 (smallest) replaces libzip's default.
    explicit ZipWriter(int deflate_level = 0);
    ~ZipWriter();
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    // Every member added from now on is encrypted with WinZip AES-256 under this password (7-Zip
    // and other unzip tools read it). An empty password leaves the members unencrypted.
    void encrypt_with(std::string password);

    void add_bytes(const std::string& name, std::string bytes);
    // The file is read when the archive is closed; it keeps its permission bits.
    void add_file(const std::string& name, const std::filesystem::path& source);
    // Finishes an archive file. Throws ZipFailed (a full disk, an unreadable source).
    void close();
    // Finishes an archive in memory and gives its bytes. Throws ZipFailed.
    std::string finish();

  private:
    std::int64_t add_source(const std::string& name, ::zip_source* source);

    ::zip* m_archive = nullptr;
    ::zip_source* m_memory = nullptr;  // the buffer of an archive in memory
    int m_deflate_level = 0;
    std::string m_password;
    std::vector<std::unique_ptr<std::string>> m_buffers;  // must live until close()
};

// An encrypted member was read without its password or with a wrong one.
class WrongZipPassword : public ZipFailed {
  public:
    using ZipFailed::ZipFailed;
};

// The permission bits of unpacked files.
enum class ExtractedModes {
    // The stored permission bits (so that programs stay executable), never set-user-id,
    // set-group-id or sticky bits.
    Stored,
    // The program's own: files 0600, folders 0700, whatever the archive says; for data from
    // outside, whose stored modes could make the grade book read-only or world-writable.
    Private,
};

struct ZipMember {
    std::uint64_t index = 0;
    std::string name;
    std::uint64_t size = 0;             // unpacked size as the archive states it
    std::uint64_t compressed_size = 0;  // packed size as the archive states it
    bool is_directory = false;          // the name ends in "/"
    bool is_symlink = false;            // stored with the Unix mode of a symbolic link
    bool is_encrypted = false;
    std::uint32_t unix_mode = 0;  // permission bits when stored, else 0
};

// A member, or the whole archive, would unpack to more than a limit allows; carries the
// member's name (empty for the whole archive).
class ZipTooLarge : public ZipFailed {
  public:
    using ZipFailed::ZipFailed;
};

// What an archive from outside may unpack to.
struct UnpackLimits {
    std::uint64_t max_member_bytes = 0;
    std::uint64_t max_total_bytes = 0;
    // Largest ratio of unpacked to packed size of one member; members up to `ratio_floor_bytes`
    // are exempt (a small file of one repeated byte packs very well and is harmless).
    std::uint64_t max_ratio = 0;
    std::uint64_t ratio_floor_bytes = 0;
};

// Reads an existing archive, from a file or from memory, with random access.
class ZipReader {
  public:
    // Throws NotAZipArchive for anything that is not a readable ZIP archive (an empty input
    // included).
    explicit ZipReader(const std::filesystem::path& path);
    // The bytes must outlive the reader.
    explicit ZipReader(std::string_view bytes);
    ~ZipReader();
    ZipReader(const ZipReader&) = delete;
    ZipReader& operator=(const ZipReader&) = delete;

    const std::vector<ZipMember>& members() const { return m_members; }
    bool has_encrypted_members() const;
    // The password that encrypted members are read with; a wrong one makes reading them throw
    // WrongZipPassword.
    void decrypt_with(const std::string& password);
    bool contains(std::string_view name) const;
    // The bytes of the member with this name; nothing when there is none. Throws ZipFailed when
    // the member is damaged (its checksum or its compressed data).
    std::optional<std::string> read(std::string_view name) const;
    // The same, but throws ZipTooLarge as soon as the member unpacks to more than `max_bytes`,
    // whatever size the archive states: an archive from outside cannot make it take more.
    std::optional<std::string> read(std::string_view name, std::uint64_t max_bytes) const;
    // Writes one member's bytes to `destination` (parents created). Throws ZipFailed.
    void extract(const ZipMember& member, const std::filesystem::path& destination,
                 ExtractedModes modes) const;

  private:
    void list_members();

    ::zip* m_archive = nullptr;
    std::vector<ZipMember> m_members;
};

// Checks the sizes the archive states for its members against the limits before anything is
// unpacked. Throws ZipTooLarge naming the first member over a limit (empty for the total).
void check_stated_sizes(const ZipReader& archive, const UnpackLimits& limits);

// True when `path` lies in `folder` or below it, compared component by component after ".."
// and links are resolved (a sibling "extracted2" is not inside "extracted").
bool lies_within(const std::filesystem::path& folder, const std::filesystem::path& path);

// Unpacks every member below `folder` after checking them all first: a member whose path is
// absolute, climbs out of the folder or is a symbolic link throws UnsafeZipPath before anything
// is written. Throws ZipFailed when reading or writing fails.
class UnsafeZipPath : public ZipFailed {
  public:
    using ZipFailed::ZipFailed;
};
void extract_all_safely(const ZipReader& archive, const std::filesystem::path& folder,
                        ExtractedModes modes);

}  // namespace pennrix::core
