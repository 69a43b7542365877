#include "core/zip_stream.h"

#include <zlib.h>

#include <algorithm>
#include <ctime>
#include <limits>
#include <utility>

#include "core/ordered_work.h"
#include "core/zip_archive.h"

namespace pennrix::core {

namespace {

constexpr std::uint32_t LOCAL_HEADER = 0x04034b50;
constexpr std::uint32_t DATA_DESCRIPTOR = 0x08074b50;
constexpr std::uint32_t CENTRAL_HEADER = 0x02014b50;
constexpr std::uint32_t END_OF_DIRECTORY = 0x06054b50;
constexpr std::uint16_t VERSION = 20;  // 2.0: Deflate
constexpr std::uint16_t MADE_ON_UNIX = (3 << 8) | 20;
constexpr std::uint16_t FLAGS = 0x0008 | 0x0800;  // sizes follow the data; UTF-8 names
constexpr std::uint16_t DEFLATE = 8;
constexpr std::uint32_t REGULAR_FILE_0644 = 0100644u << 16;
constexpr std::size_t OUT_BUFFER = std::size_t{64} * 1024;

void put16(std::string& out, std::uint16_t value) {
    out += static_cast<char>(value & 0xff);
    out += static_cast<char>(value >> 8);
}

void put32(std::string& out, std::uint32_t value) {
    put16(out, static_cast<std::uint16_t>(value & 0xffff));
    put16(out, static_cast<std::uint16_t>(value >> 16));
}

std::uint32_t checked32(std::uint64_t value) {
    if (value > std::numeric_limits<std::uint32_t>::max())
        throw ZipFailed("archive larger than 4 GiB");
    return static_cast<std::uint32_t>(value);
}

}  // namespace

struct ZipStreamWriter::Member {
    std::string name;
    std::uint64_t offset = 0;
    std::uint32_t crc = 0;
    std::uint64_t compressed = 0;
    std::uint64_t size = 0;
};

// Deflate and the checksum of the member being written, on a thread of their own: the producer
// hands over chunks of the member's bytes and takes back their compressed bytes in order. Only
// the producer passes them on, so the output never sees another thread.
struct ZipStreamWriter::Compressor {
    static constexpr std::size_t CHUNK_BYTES = std::size_t{128} * 1024;

    explicit Compressor(int level) : m_deflater(level) {}

    // Starts the next member's Deflate stream and checksum; only while no chunk is in flight.
    void start_member() {
        deflateReset(&m_deflater.stream);
        m_crc = 0;
        m_compressed = 0;
    }

    // A chunk of the member's bytes; `last` ends the member's Deflate stream after it. Waits
    // while enough chunks are in flight.
    void hand_over(std::string chunk, bool last) {
        m_work.add([this, chunk = std::move(chunk), last](std::string& out) {
            compress(chunk, last, out);
        });
    }

    OrderedWork& work() { return m_work; }
    // The member's checksum and compressed size, once every chunk is compressed.
    std::uint32_t crc() const { return m_crc; }
    std::uint64_t compressed() const { return m_compressed; }

  private:
    // About a megabyte waiting: enough for the producer never to wait for Deflate when it is
    // slower, little for memory.
    static constexpr std::size_t MAX_CHUNKS_IN_FLIGHT = 6;

    struct Deflater {
        explicit Deflater(int level) {
            // Raw Deflate (no zlib header), as ZIP stores it.
            if (deflateInit2(&stream, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
                throw ZipFailed("deflate could not start");
        }
        ~Deflater() { deflateEnd(&stream); }
        Deflater(const Deflater&) = delete;
        Deflater& operator=(const Deflater&) = delete;
        z_stream stream{};
    };

    void compress(const std::string& chunk, bool last, std::string& out) {
        m_crc = static_cast<std::uint32_t>(
            crc32_z(m_crc, reinterpret_cast<const Bytef*>(chunk.data()), chunk.size()));
        z_stream& stream = m_deflater.stream;
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(chunk.data()));
        stream.avail_in = static_cast<uInt>(chunk.size());
        std::size_t used = 0;
        int result = Z_OK;
        do {
            out.resize(used + OUT_BUFFER);
            stream.next_out = reinterpret_cast<Bytef*>(out.data() + used);
            stream.avail_out = static_cast<uInt>(OUT_BUFFER);
            result = deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
            used = out.size() - stream.avail_out;
        } while (stream.avail_out == 0 || (last && result != Z_STREAM_END));
        out.resize(used);
        m_compressed += used;
    }

    // The compressing thread's, and the producer's only while no chunk is in flight.
    Deflater m_deflater;
    std::uint32_t m_crc = 0;
    std::uint64_t m_compressed = 0;
    OrderedWork m_work{MAX_CHUNKS_IN_FLIGHT};  // last: its thread ends before the rest goes
};

ZipStreamWriter::ZipStreamWriter(Output output, int deflate_level)
    : m_output(std::move(output)), m_compressor(std::make_unique<Compressor>(deflate_level)) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    m_dos_time = static_cast<std::uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) |
                                            (local.tm_sec / 2));
    m_dos_date = static_cast<std::uint16_t>(((local.tm_year - 80) << 9) |
                                            ((local.tm_mon + 1) << 5) | local.tm_mday);
}

ZipStreamWriter::~ZipStreamWriter() = default;

void ZipStreamWriter::emit(std::string_view bytes) {
    m_offset += bytes.size();
    if (m_receiving && !bytes.empty())
        m_receiving = m_output(bytes);
}

void ZipStreamWriter::pass_on_compressed(bool wait) {
    OrderedWork& work = m_compressor->work();
    for (std::string& piece : work.finished(wait)) {
        emit(piece);
        work.give_back(std::move(piece));
    }
    if (!m_receiving)
        work.drop_all();
}

void ZipStreamWriter::begin_member(const std::string& name) {
    end_member();
    if (m_members.size() == std::numeric_limits<std::uint16_t>::max())
        throw ZipFailed("more than 65535 members");
    m_members.push_back({name, m_offset, 0, 0, 0});
    std::string header;
    put32(header, LOCAL_HEADER);
    put16(header, VERSION);
    put16(header, FLAGS);
    put16(header, DEFLATE);
    put16(header, m_dos_time);
    put16(header, m_dos_date);
    put32(header, 0);  // checksum and sizes: in the data descriptor
    put32(header, 0);
    put32(header, 0);
    put16(header, static_cast<std::uint16_t>(name.size()));
    put16(header, 0);
    header += name;
    emit(header);
    m_compressor->start_member();
    m_chunk.reserve(Compressor::CHUNK_BYTES);
    m_in_member = true;
}

void ZipStreamWriter::write(std::string_view bytes) {
    if (!m_receiving || bytes.empty())
        return;
    m_members.back().size += bytes.size();
    while (!bytes.empty()) {
        const std::size_t taken = std::min(bytes.size(), Compressor::CHUNK_BYTES - m_chunk.size());
        m_chunk.append(bytes.data(), taken);
        bytes.remove_prefix(taken);
        if (m_chunk.size() == Compressor::CHUNK_BYTES)
            hand_over_chunk();
        if (!m_receiving)
            return;
    }
}

void ZipStreamWriter::hand_over_chunk() {
    pass_on_compressed(false);
    if (!m_receiving)
        return;
    m_compressor->hand_over(std::exchange(m_chunk, {}), false);
    m_chunk.reserve(Compressor::CHUNK_BYTES);
}

void ZipStreamWriter::end_member() {
    if (!m_in_member)
        return;
    m_in_member = false;
    if (m_receiving)
        m_compressor->hand_over(std::move(m_chunk), true);
    m_chunk = {};
    pass_on_compressed(true);
    Member& member = m_members.back();
    member.crc = m_compressor->crc();
    member.compressed = m_compressor->compressed();
    std::string descriptor;
    put32(descriptor, DATA_DESCRIPTOR);
    put32(descriptor, member.crc);
    put32(descriptor, checked32(member.compressed));
    put32(descriptor, checked32(member.size));
    emit(descriptor);
}

void ZipStreamWriter::add_member(const std::string& name, std::string_view bytes) {
    begin_member(name);
    write(bytes);
}

void ZipStreamWriter::finish() {
    end_member();
    const std::uint64_t directory_offset = m_offset;
    std::string directory;
    for (const Member& member : m_members) {
        put32(directory, CENTRAL_HEADER);
        put16(directory, MADE_ON_UNIX);
        put16(directory, VERSION);
        put16(directory, FLAGS);
        put16(directory, DEFLATE);
        put16(directory, m_dos_time);
        put16(directory, m_dos_date);
        put32(directory, member.crc);
        put32(directory, checked32(member.compressed));
        put32(directory, checked32(member.size));
        put16(directory, static_cast<std::uint16_t>(member.name.size()));
        put16(directory, 0);  // extra field
        put16(directory, 0);  // comment
        put16(directory, 0);  // disk
        put16(directory, 0);  // internal attributes
        put32(directory, REGULAR_FILE_0644);
        put32(directory, checked32(member.offset));
        directory += member.name;
    }
    const auto count = static_cast<std::uint16_t>(m_members.size());
    std::string end;
    put32(end, END_OF_DIRECTORY);
    put16(end, 0);
    put16(end, 0);
    put16(end, count);
    put16(end, count);
    put32(end, checked32(directory.size()));
    put32(end, checked32(directory_offset));
    put16(end, 0);
    emit(directory);
    emit(end);
}

}  // namespace pennrix::core
