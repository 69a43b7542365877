// ZIP archives in memory: writing with Deflate, reading single members with random access.
#pragma once

#include <deque>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

struct zip;
struct zip_source;

namespace pennrix::reports {

// An archive that cannot be opened as ZIP, or a member that cannot be read back (a checksum or
// decompression error); the message says which, in German.
class ZipError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Collects members in the order they are added, each compressed with Deflate.
class ZipWriter {
  public:
    ZipWriter();
    ~ZipWriter();
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    void add(const std::string& name, std::string bytes);
    // Finishes the archive and gives its bytes; the writer takes no more members afterwards.
    std::string finish();

  private:
    zip_source* m_source = nullptr;
    zip* m_archive = nullptr;
    std::deque<std::string> m_contents;  // libzip reads them only when the archive is finished
};

// Reads members of an archive held in memory (the bytes must outlive the reader) or in a file.
// Throws ZipError when the data is not a ZIP archive (an empty input included).
class ZipReader {
  public:
    explicit ZipReader(std::string_view bytes);
    explicit ZipReader(const std::filesystem::path& file);
    ~ZipReader();
    ZipReader(const ZipReader&) = delete;
    ZipReader& operator=(const ZipReader&) = delete;

    bool contains(const std::string& name) const;
    // The member's bytes; nothing when there is no such member; ZipError when it is damaged.
    std::optional<std::string> read(const std::string& name) const;

  private:
    zip* m_archive = nullptr;
};

}  // namespace pennrix::reports
