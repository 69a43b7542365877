#include "core/zip_stream.h"

#include <gtest/gtest.h>

#include <random>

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

}  // namespace
}  // namespace pennrix::core
