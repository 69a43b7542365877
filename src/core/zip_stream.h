// A ZIP archive written front to back while its members come, for archives too large to hold:
// each member is compressed with Deflate as it is written and followed by a data descriptor with
// its checksum and sizes; the central directory ends the archive. A thread of the writer's own
// compresses a member's bytes while the caller produces the next ones; the output is still only
// ever called on the caller's thread, in the archive's order.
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

    // Ends the member before, if any (waiting until its bytes are compressed and passed on), and
    // starts the next one (a UTF-8 name, a regular file with permissions 0644, stamped with the
    // local time of the archive's start).
    void begin_member(const std::string& name);
    // Appends to the member begun last. The bytes are copied: the caller may reuse its buffer.
    void write(std::string_view bytes);
    void add_member(const std::string& name, std::string_view bytes);
    // Ends the last member and writes the central directory. Throws ZipFailed for an archive
    // beyond what the plain ZIP format holds (4 GiB, 65,535 members).
    void finish();

    // False once the output refused bytes: everything after is dropped, and the producer of the
    // archive may stop. Bytes still being compressed when the output refuses are dropped too.
    bool receiving() const { return m_receiving; }

  private:
    struct Member;
    struct Compressor;
    void end_member();
    // Passes on what the compressor has finished; with `wait`, waits until it has finished
    // everything handed to it.
    void pass_on_compressed(bool wait);
    void hand_over_chunk();
    void emit(std::string_view bytes);

    Output m_output;
    std::vector<Member> m_members;
    std::string m_chunk;  // bytes of the member not yet handed to the compressor
    std::unique_ptr<Compressor> m_compressor;
    bool m_in_member = false;
    bool m_receiving = true;
    std::uint64_t m_offset = 0;  // bytes of the archive so far
    std::uint16_t m_dos_time = 0;
    std::uint16_t m_dos_date = 0;
};

}  // namespace pennrix::core
