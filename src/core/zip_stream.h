// A ZIP archive written front to back while its members come, for archives too large to hold:
// each member is compressed with Deflate as it is written and followed by a data descriptor with
// its checksum and sizes; the central directory ends the archive.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pennrix::core {

class ZipStreamWriter {
  public:
    // Takes the archive's bytes as they are written; false once the receiver is gone.
    using Output = std::function<bool(std::string_view bytes)>;

    // `deflate_level` from 1 (fastest) to 9 (smallest).
    ZipStreamWriter(Output output, int deflate_level);
    ~ZipStreamWriter();
    ZipStreamWriter(const ZipStreamWriter&) = delete;
    ZipStreamWriter& operator=(const ZipStreamWriter&) = delete;

    // Ends the member before, if any, and starts the next one (a UTF-8 name, a regular file
    // with permissions 0644, stamped with the local time of the archive's start).
    void begin_member(const std::string& name);
    // Appends to the member begun last.
    void write(std::string_view bytes);
    void add_member(const std::string& name, std::string_view bytes);
    // Ends the last member and writes the central directory. Throws ZipFailed for an archive
    // beyond what the plain ZIP format holds (4 GiB, 65,535 members).
    void finish();

    // False once the output refused bytes: everything after is dropped, and the producer of the
    // archive may stop.
    bool receiving() const { return m_receiving; }

  private:
    struct Member;
    void end_member();
    void deflate_into_output(std::string_view bytes, bool last);
    void emit(std::string_view bytes);

    Output m_output;
    struct Deflater;
    std::unique_ptr<Deflater> m_deflater;
    std::vector<Member> m_members;
    bool m_in_member = false;
    bool m_receiving = true;
    std::uint64_t m_offset = 0;  // bytes of the archive so far
    std::uint16_t m_dos_time = 0;
    std::uint16_t m_dos_date = 0;
};

}  // namespace pennrix::core
