#include "core/zip_stream.h"

#include <zlib.h>

#include <algorithm>
#include <condition_variable>
#include <ctime>
#include <deque>
#include <exception>
#include <iterator>
#include <limits>
#include <mutex>
#include <thread>
#include <utility>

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
// hands over chunks of the member's bytes and takes back the compressed pieces in order. Only
// the producer passes pieces on, so the output never sees another thread.
struct ZipStreamWriter::Compressor {
    enum class Wait {
        ROOM,  // until fewer than MAX_CHUNKS_IN_FLIGHT chunks wait or are being compressed
        ALL,   // until every chunk handed over is compressed
    };

    explicit Compressor(int level) {
        // Raw Deflate (no zlib header), as ZIP stores it.
        if (deflateInit2(&m_stream, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            throw ZipFailed("deflate could not start");
        try {
            m_thread = std::thread([this] { run(); });
        } catch (...) {
            deflateEnd(&m_stream);
            throw;
        }
    }

    ~Compressor() {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_work.notify_one();
        m_thread.join();
        deflateEnd(&m_stream);
    }

    Compressor(const Compressor&) = delete;
    Compressor& operator=(const Compressor&) = delete;

    // Starts the next member's Deflate stream and checksum; only while nothing is in flight.
    void start_member() {
        std::lock_guard lock(m_mutex);
        deflateReset(&m_stream);
        m_crc = 0;
        m_compressed = 0;
        m_piece.clear();
        m_piece_used = 0;
        m_dropping = false;
    }

    // A chunk of the member's bytes; `last` ends the member's Deflate stream after it.
    void hand_over(std::string chunk, bool last) {
        {
            std::lock_guard lock(m_mutex);
            m_jobs.push_back({std::move(chunk), last});
        }
        m_work.notify_one();
    }

    // The compressed pieces finished so far, in order, after waiting as `wait` says. Rethrows what
    // failed on the compressing thread.
    std::deque<std::string> finished(Wait wait) {
        std::unique_lock lock(m_mutex);
        m_done.wait(lock, [&] {
            const std::size_t in_flight = m_jobs.size() + (m_busy ? 1 : 0);
            return m_failure ||
                   (wait == Wait::ALL ? in_flight == 0 : in_flight < MAX_CHUNKS_IN_FLIGHT);
        });
        if (m_failure)
            std::rethrow_exception(std::exchange(m_failure, nullptr));
        return std::exchange(m_pieces, {});
    }

    // Everything handed over and not yet passed on is dropped (the output is gone).
    void drop_all() {
        std::lock_guard lock(m_mutex);
        m_jobs.clear();
        m_pieces.clear();
        m_dropping = true;
    }

    // An empty buffer for the next chunk, one given back when there is one.
    std::string spare_chunk() {
        std::lock_guard lock(m_mutex);
        if (m_spare_chunks.empty()) {
            std::string chunk;
            chunk.reserve(CHUNK_BYTES);
            return chunk;
        }
        std::string chunk = std::move(m_spare_chunks.back());
        m_spare_chunks.pop_back();
        return chunk;
    }

    // The member's checksum and compressed size; read once every chunk is compressed.
    std::uint32_t crc() {
        std::lock_guard lock(m_mutex);
        return m_crc;
    }
    std::uint64_t compressed() {
        std::lock_guard lock(m_mutex);
        return m_compressed;
    }

    static constexpr std::size_t CHUNK_BYTES = std::size_t{128} * 1024;

  private:
    static constexpr std::size_t MAX_CHUNKS_IN_FLIGHT = 6;

    struct Job {
        std::string bytes;
        bool last = false;
    };

    void run() {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_work.wait(lock, [&] { return m_stopping || !m_jobs.empty(); });
            if (m_stopping)
                return;
            Job job = std::move(m_jobs.front());
            m_jobs.pop_front();
            m_busy = true;
            lock.unlock();
            std::deque<std::string> pieces;
            std::exception_ptr failure;
            try {
                compress(job, pieces);
            } catch (...) {
                failure = std::current_exception();
            }
            job.bytes.clear();
            lock.lock();
            m_busy = false;
            if (failure)
                m_failure = failure;
            else if (!m_dropping)
                std::move(pieces.begin(), pieces.end(), std::back_inserter(m_pieces));
            if (m_spare_chunks.size() < MAX_CHUNKS_IN_FLIGHT + 1)
                m_spare_chunks.push_back(std::move(job.bytes));
            m_done.notify_one();
        }
    }

    // Pieces go out whole (OUT_BUFFER bytes) while the member lasts, so that the output is
    // called a few times per member rather than once per chunk.
    void compress(Job& job, std::deque<std::string>& pieces) {
        m_crc = static_cast<std::uint32_t>(
            crc32_z(m_crc, reinterpret_cast<const Bytef*>(job.bytes.data()), job.bytes.size()));
        m_stream.next_in = reinterpret_cast<Bytef*>(job.bytes.data());
        m_stream.avail_in = static_cast<uInt>(job.bytes.size());
        int result = Z_OK;
        do {
            if (m_piece.size() == m_piece_used)
                m_piece.resize(OUT_BUFFER);
            m_stream.next_out = reinterpret_cast<Bytef*>(m_piece.data() + m_piece_used);
            m_stream.avail_out = static_cast<uInt>(m_piece.size() - m_piece_used);
            result = deflate(&m_stream, job.last ? Z_FINISH : Z_NO_FLUSH);
            const std::size_t used = m_piece.size() - m_stream.avail_out;
            m_compressed += used - m_piece_used;
            m_piece_used = used;
            if (m_piece_used == m_piece.size())
                pass_piece(pieces);
        } while (m_stream.avail_out == 0 || (job.last && result != Z_STREAM_END));
        if (job.last && m_piece_used > 0)
            pass_piece(pieces);
    }

    void pass_piece(std::deque<std::string>& pieces) {
        m_piece.resize(m_piece_used);
        pieces.push_back(std::exchange(m_piece, {}));
        m_piece_used = 0;
    }

    // The compressing thread's own, and the producer's only while nothing is in flight.
    z_stream m_stream{};
    std::uint32_t m_crc = 0;
    std::uint64_t m_compressed = 0;
    std::string m_piece;  // compressed bytes not yet a whole piece
    std::size_t m_piece_used = 0;

    std::mutex m_mutex;
    std::condition_variable m_work;  // a job came, or the writer is going
    std::condition_variable m_done;  // a job was compressed, or failed
    std::deque<Job> m_jobs;
    std::deque<std::string> m_pieces;  // compressed, waiting to be passed on
    std::vector<std::string> m_spare_chunks;
    std::exception_ptr m_failure;
    bool m_busy = false;
    bool m_dropping = false;
    bool m_stopping = false;
    std::thread m_thread;  // last: starts once everything above exists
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
    std::deque<std::string> pieces =
        m_compressor->finished(wait ? Compressor::Wait::ALL : Compressor::Wait::ROOM);
    for (const std::string& piece : pieces) {
        emit(piece);
    }
    if (!m_receiving)
        m_compressor->drop_all();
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
    m_chunk = m_compressor->spare_chunk();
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
    m_compressor->hand_over(std::exchange(m_chunk, m_compressor->spare_chunk()), false);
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
