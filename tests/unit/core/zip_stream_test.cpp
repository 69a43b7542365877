#include "core/zip_stream.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <fstream>
#include <random>
#include <stdexcept>
#include <thread>

#include "core/zip_archive.h"

namespace pennrix::core {
namespace {

// Bytes that do not compress, so that one member's Deflate output fills many output buffers.
std::string noise(std::size_t size) {
    std::mt19937 random(7);
    std::string bytes(size, '\0');
    for (auto& byte : bytes)
        byte = static_cast<char>(random());
    return bytes;
}

// Text that compresses well but not trivially: many chunks of the compressor for a few MB.
std::string lines(std::size_t count, unsigned seed) {
    std::mt19937 random(seed);
    std::string text;
    for (std::size_t i = 0; i < count; ++i)
        text += "Zeile " + std::to_string(i) + ";Schüler " + std::to_string(random() % 1000) + ";" +
                std::to_string(random() % 5 + 1) + ",0\r\n";
    return text;
}

// The member's whole text deflated in one call: what a writer that compressed everything at
// once, in order, would store.
std::string deflated_at_once(const std::string& text, int level) {
    z_stream stream{};
    EXPECT_EQ(deflateInit2(&stream, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
    std::string out(deflateBound(&stream, text.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

std::uint32_t read32(std::string_view bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return value;
}

// The stored (compressed) data of each member, walking the local headers front to back.
std::vector<std::string> stored_data(std::string_view archive) {
    std::vector<std::string> data;
    std::size_t at = 0;
    while (read32(archive, at) == 0x04034b50) {
        const std::size_t name_size = static_cast<unsigned char>(archive[at + 26]) |
                                      static_cast<unsigned char>(archive[at + 27]) << 8;
        const std::size_t start = at + 30 + name_size;
        std::size_t end = start;
        while (read32(archive, end) != 0x08074b50 || read32(archive, end + 8) != end - start)
            ++end;
        data.emplace_back(archive.substr(start, end - start));
        at = end + 16;
    }
    return data;
}

int running_threads() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Threads:", 0) == 0)
            return std::stoi(line.substr(8));
    }
    return -1;
}

TEST(ZipStreamWriter, WritesAnArchiveThatLibzipReadsBack) {
    const std::string big = noise(300 * 1024);
    std::string text;
    for (int i = 0; i < 20000; ++i)
        text += "Zeile " + std::to_string(i) + ";Müller\r\n";
    std::string archive;
    std::size_t pieces = 0;
    ZipStreamWriter writer(
        [&](std::string_view piece) {
            archive += piece;
            ++pieces;
            return true;
        },
        3);
    writer.add_member("leer.txt", "");
    writer.begin_member("csv/schüler.csv");
    for (std::size_t at = 0; at < text.size(); at += 1000)
        writer.write(std::string_view(text).substr(at, 1000));
    writer.add_member("media/foto.jpg", big);
    writer.finish();
    EXPECT_GT(pieces, 10u) << "the archive goes out as it is written";

    ZipReader reader{std::string_view(archive)};
    ASSERT_EQ(reader.members().size(), 3u);
    EXPECT_EQ(reader.members()[1].name, "csv/schüler.csv");
    EXPECT_EQ(reader.members()[1].unix_mode, 0644u);
    EXPECT_FALSE(reader.members()[2].is_symlink);
    EXPECT_EQ(reader.read("leer.txt"), "");
    EXPECT_TRUE(reader.read("csv/schüler.csv") == text);
    EXPECT_TRUE(reader.read("media/foto.jpg") == big);
}

TEST(ZipStreamWriter, StopsPassingBytesOnOnceTheOutputRefuses) {
    std::size_t calls = 0;
    ZipStreamWriter writer(
        [&](std::string_view) {
            ++calls;
            return false;
        },
        1);
    writer.add_member("a.bin", noise(200 * 1024));
    EXPECT_FALSE(writer.receiving());
    writer.add_member("b.bin", "mehr");
    writer.finish();
    EXPECT_EQ(calls, 1u);
}

TEST(ZipStreamWriter, PassesMembersOnInOrderOnlyOnTheCallersThread) {
    const std::vector<std::string> texts = {lines(90000, 1), lines(3, 2), lines(150000, 3)};
    const std::string photo = noise(700 * 1024);
    std::string archive;
    bool only_callers_thread = true;
    const auto caller = std::this_thread::get_id();
    ZipStreamWriter writer(
        [&](std::string_view piece) {
            only_callers_thread = only_callers_thread && std::this_thread::get_id() == caller;
            archive += piece;
            return true;
        },
        3);
    for (std::size_t m = 0; m < texts.size(); ++m) {
        writer.begin_member("csv/" + std::to_string(m) + ".csv");
        // Odd piece sizes, some far larger than the compressor's chunks.
        std::size_t piece = 1;
        for (std::size_t at = 0; at < texts[m].size(); at += piece, piece = piece * 7 % 400009)
            writer.write(std::string_view(texts[m]).substr(at, piece));
    }
    writer.add_member("media/foto.jpg", photo);
    writer.finish();
    EXPECT_TRUE(only_callers_thread);

    ZipReader reader{std::string_view(archive)};  // reading checks every member's checksum
    ASSERT_EQ(reader.members().size(), 4u);
    const std::vector<std::string> stored = stored_data(archive);
    ASSERT_EQ(stored.size(), 4u);
    for (std::size_t m = 0; m < texts.size(); ++m) {
        EXPECT_TRUE(reader.read("csv/" + std::to_string(m) + ".csv") == texts[m]) << m;
        EXPECT_TRUE(stored[m] == deflated_at_once(texts[m], 3)) << m;
    }
    EXPECT_TRUE(reader.read("media/foto.jpg") == photo);
    EXPECT_TRUE(stored[3] == deflated_at_once(photo, 3));
}

TEST(ZipStreamWriter, AnOutputThatRefusesMidwayGetsNothingMoreAndStopsTheProducer) {
    const std::string big = noise(8 * 1024 * 1024);
    std::string whole;
    {
        ZipStreamWriter writer(
            [&](std::string_view piece) {
                whole += piece;
                return true;
            },
            1);
        writer.add_member("a.bin", big);
        writer.finish();
    }
    std::string received;
    std::size_t calls = 0;
    std::size_t written = 0;
    ZipStreamWriter writer(
        [&](std::string_view piece) {
            received += piece;
            return ++calls < 3;
        },
        1);
    writer.begin_member("a.bin");
    for (; written < big.size() && writer.receiving(); written += 10000)
        writer.write(std::string_view(big).substr(written, 10000));
    EXPECT_LT(written, big.size()) << "the producer is told to stop while it writes";
    writer.add_member("b.bin", "mehr");
    writer.finish();
    EXPECT_FALSE(writer.receiving());
    EXPECT_EQ(calls, 3u);
    // What went out is the start of the same archive (the header's time stamp aside).
    ASSERT_GT(received.size(), 14u);
    ASSERT_LT(received.size(), whole.size());
    std::memset(received.data() + 10, 0, 4);
    std::string start = whole.substr(0, received.size());
    std::memset(start.data() + 10, 0, 4);
    EXPECT_TRUE(received == start);
}

TEST(ZipStreamWriter, AFailureOfTheProducerOrTheOutputLeavesNoThreadRunning) {
    const std::string big = lines(200000, 4);
    const int before = running_threads();
    struct Case {
        const char* name;
        bool output_throws;
    };
    for (const Case& failing : {Case{"producer", false}, Case{"output", true}}) {
        try {
            ZipStreamWriter writer(
                [&](std::string_view) {
                    if (failing.output_throws)
                        throw std::runtime_error("Verbindung weg");
                    return true;
                },
                3);
            EXPECT_EQ(running_threads(), before + 1) << failing.name;
            writer.begin_member("a.csv");
            for (std::size_t at = 0; at < big.size(); at += 5000) {
                writer.write(std::string_view(big).substr(at, 5000));
                if (at > big.size() / 2)
                    throw std::runtime_error("Abfrage fehlgeschlagen");
            }
            ADD_FAILURE() << failing.name << ": nothing failed";
        } catch (const std::runtime_error&) {
        }
        EXPECT_EQ(running_threads(), before) << failing.name;
    }
}

}  // namespace
}  // namespace pennrix::core
