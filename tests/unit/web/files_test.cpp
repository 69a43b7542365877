#include <gtest/gtest.h>
#include <zlib.h>

#include <unistd.h>

#include <array>
#include <chrono>
#include <functional>

#include "support/test_files.h"
#include "web/files/content_type.h"
#include "web/files/gzip.h"
#include "web/files/http_date.h"
#include "web/files/media_files.h"
#include "web/files/safe_path.h"
#include "web/files/static_files.h"
#include "web/files/upload_store.h"

namespace pennrix::web {
namespace {

namespace fs = std::filesystem;
using pennrix::testing::read_file;
using pennrix::testing::TempDir;
using pennrix::testing::write_file;
using std::chrono::system_clock;

// Unpacks in a single inflate call, so the output is limited to the 1 MiB buffer; larger data does
// not reach Z_STREAM_END and throws, as does a truncated stream.
std::string gunzip(const std::string& data) {
    z_stream stream{};
    // 15 is the largest window, and adding 16 makes zlib accept gzip framing only, so zlib or raw
    // deflate data fails.
    inflateInit2(&stream, 15 + 16);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    std::string output(1 << 20, '\0');
    stream.next_out = reinterpret_cast<Bytef*>(output.data());
    stream.avail_out = static_cast<uInt>(output.size());
    const int result = inflate(&stream, Z_FINISH);
    output.resize(stream.total_out);
    inflateEnd(&stream);
    if (result != Z_STREAM_END)
        throw std::runtime_error("not gzip");
    return output;
}

Request request_with(std::vector<std::pair<std::string, std::string>> headers) {
    Request request;
    request.method = "GET";
    for (auto& [name, value] : headers)
        request.headers.add(name, value);
    return request;
}

// A data folder with a secret next to the served folders, as in the real layout.
class FilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        write_file(m_root / "secret_key", "SECRET-KEY-CONTENT");
        write_file(m_root / "media/students/4/12-mia.jpg", "JPEG-BYTES");
        write_file(m_root / "staticfiles/grades/app.css", "body { color: red; }");
        write_file(m_root / "staticfiles/grades/app.css.gz", gzip_compress("body { color: red; }"));
        write_file(m_root / "staticfiles/grades/logo.png", "PNG-BYTES");
        // The folder name begins like media, so a check that only compares the start of the path
        // text would let it through.
        write_file(m_root / "media-old/x.jpg", "OLD");
        // Of the links made here, escape and link-to-key lead out of media, inner-link.jpg stays
        // inside it, and key.css leads out of staticfiles.
        fs::create_directory_symlink(m_root, m_root / "media/students/escape");
        fs::create_symlink(m_root / "secret_key", m_root / "media/link-to-key");
        fs::create_symlink(m_root / "media/students/4/12-mia.jpg", m_root / "media/inner-link.jpg");
        fs::create_symlink(m_root / "secret_key", m_root / "staticfiles/key.css");
    }
    TempDir m_dir{"pennrix-files"};
    // Declared after m_dir because members are initialised in this order and the path comes from
    // it.
    const fs::path m_root = m_dir.path();
};

TEST(GuessContentType, KnowsTheTypesThisProgramServes) {
    // Case does not matter, and only the last extension of the file name counts: the dot in dir.v2
    // is ignored, archive.tar.unknown is unknown, and .hidden has no extension at all.
    const std::pair<std::string, std::string> cases[] = {
        {"a.html", "text/html; charset=utf-8"},
        {"a.CSS", "text/css; charset=utf-8"},
        {"dir.v2/app.js", "text/javascript; charset=utf-8"},
        {"manifest.webmanifest", "application/manifest+json"},
        {"data.json", "application/json"},
        {"photo.JPG", "image/jpeg"},
        {"photo.jpeg", "image/jpeg"},
        {"icon.png", "image/png"},
        {"icon.svg", "image/svg+xml"},
        {"favicon.ico", "image/x-icon"},
        {"bild.webp", "image/webp"},
        {"bericht.pdf", "application/pdf"},
        {"noten.csv", "text/csv; charset=utf-8"},
        {"notiz.txt", "text/plain; charset=utf-8"},
        {"export.zip", "application/zip"},
        {"font.woff2", "font/woff2"},
        {"archive.tar.unknown", "application/octet-stream"},
        {"no-extension", "application/octet-stream"},
        {".hidden", "application/octet-stream"},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(guess_content_type(name), expected) << name;
}

TEST(NormalizeRelativePath, ResolvesDotsAndRefusesClimbingOut) {
    // Dots are resolved on the text alone, with backslashes read as separators.
    // students/../../secret_key goes down one level, back up, then above the root, which gives no
    // path; an empty input stands for the root itself. The NUL case needs its length of 3, or the
    // string would end after "a".
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"students/4/a.jpg", "students/4/a.jpg"},
        {"/students//4/./a.jpg", "students/4/a.jpg"},
        {"students/x/../4/a.jpg", "students/4/a.jpg"},
        {"a\\..\\b.jpg", "b.jpg"},
        {"", ""},
        {"../secret_key", std::nullopt},
        {"students/../../secret_key", std::nullopt},
        {"..\\secret_key", std::nullopt},
        {"/../secret_key", std::nullopt},
        {std::string("a\0b", 3), std::nullopt},
    };
    for (const auto& [input, expected] : cases) {
        const auto result = normalize_relative_path(input);
        EXPECT_EQ(result ? std::optional(result->generic_string()) : std::nullopt, expected)
            << input;
    }
}

TEST(AcceptsGzip, ReadsCodingsAndWeights) {
    // A weight of 0 refuses a coding, with or without decimals. An entry for gzip outranks the
    // wildcard, so "*, gzip;q=0" is a no although "*" alone is a yes; an empty header is a no.
    const std::pair<std::string, bool> cases[] = {
        {"gzip", true},
        {"gzip, deflate, br, zstd", true},
        {"GZIP;q=0.5", true},
        {"x-gzip", true},
        {"*", true},
        {"br", false},
        {"", false},
        {"gzip;q=0", false},
        {"gzip; q=0.000, br", false},
        {"*, gzip;q=0", false},
        {"*;q=0", false},
        {"identity", false},
    };
    for (const auto& [header, expected] : cases)
        EXPECT_EQ(accepts_gzip(header), expected) << header;
}

TEST(HttpDate, FormatsAndParsesTheThreeForms) {
    const auto time = system_clock::from_time_t(784111777);  // Sun, 06 Nov 1994 08:49:37 GMT
    EXPECT_EQ(format_http_date(time), "Sun, 06 Nov 1994 08:49:37 GMT");
    // HTTP has one current date form and two obsolete ones that must still be read: the second has
    // a two-digit year, 94 for 1994, and the third pads the day with a space and names no zone.
    for (const char* text : {"Sun, 06 Nov 1994 08:49:37 GMT", "Sunday, 06-Nov-94 08:49:37 GMT",
                             "Sun Nov  6 08:49:37 1994"}) {
        EXPECT_EQ(parse_http_date(text), time) << text;
    }
    for (const char* text :
         {"", "yesterday", "Sun, 06 Nov 1994 08:49:37",
          "Sun, 06 Foo 1994 "
          "08:49:37 GMT",
          "Sun, 32 Nov 1994 08:49:37 GMT", "Sun, 06 Nov 1994 08:49:37 GMT trailing"}) {
        EXPECT_FALSE(parse_http_date(text)) << text;
    }
}

TEST_F(FilesTest, StaticFileSendsTheGzipCopyOnlyToClientsThatAcceptIt) {
    const struct {
        std::string accept_encoding;
        bool gzip;
    } cases[] = {
        {"gzip, deflate, br", true}, {"*", true}, {"br", false}, {"gzip;q=0", false}, {"", false}};
    for (const auto& test : cases) {
        const auto response =
            serve_static_file(request_with({{"Accept-Encoding", test.accept_encoding}}),
                              m_root / "staticfiles", "grades/app.css", false);
        ASSERT_TRUE(response) << test.accept_encoding;
        EXPECT_EQ(response->status, 200);
        ASSERT_TRUE(response->body_file);
        EXPECT_FALSE(response->compressible);
        const std::string bytes = read_file(*response->body_file);
        EXPECT_EQ(test.gzip ? gunzip(bytes) : bytes, "body { color: red; }")
            << test.accept_encoding;
        EXPECT_EQ(response->headers.get("Content-Encoding"),
                  test.gzip ? std::optional<std::string>("gzip") : std::nullopt);
        // Sent with the plain bytes as well, because a shared cache must not hand the gzip copy to
        // a client that does not accept it.
        EXPECT_EQ(response->headers.get("Vary"), "Accept-Encoding");
        EXPECT_EQ(response->headers.get("Content-Type"), "text/css; charset=utf-8");
        EXPECT_EQ(response->headers.get("Access-Control-Allow-Origin"), "*");
        EXPECT_EQ(response->headers.get("Cache-Control"), "max-age=60, public");
        EXPECT_TRUE(response->headers.get("Last-Modified"));
    }
    // There is no logo.png.gz, so the answer does not depend on Accept-Encoding and needs no Vary.
    // The last argument, now true, turns the 60 seconds of caching into no-cache.
    const auto plain = serve_static_file(request_with({{"Accept-Encoding", "gzip"}}),
                                         m_root / "staticfiles", "grades/logo.png", true);
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->headers.contains("Content-Encoding"));
    EXPECT_FALSE(plain->headers.contains("Vary"));
    EXPECT_EQ(plain->headers.get("Cache-Control"), "no-cache");
}

TEST_F(FilesTest, StaticFileIsNothingOutsideTheRootOrWithoutAFile) {
    // For these paths the result is empty, not an error response. key.css is a link that leaves
    // the root, "grades" and "" are folders, and ..%2fsecret_key is taken literally, as no percent
    // decoding happens here.
    for (const char* path : {"grades/missing.css", "grades", "", "../secret_key",
                             "grades/../../secret_key", "key.css", "..%2fsecret_key"}) {
        EXPECT_FALSE(serve_static_file(request_with({}), m_root / "staticfiles", path, false))
            << path;
    }
}

// What a static answer really sends: the opened file when there is one, else the named one.
std::string sent_bytes(const Response& response) {
    if (!response.body_opened_file)
        return read_file(*response.body_file);
    std::string bytes;
    std::array<char, 4096> buffer;
    ssize_t count = 0;
    while ((count = ::pread(response.body_opened_file->fd(), buffer.data(), buffer.size(),
                            static_cast<off_t>(bytes.size()))) > 0) {
        bytes.append(buffer.data(), static_cast<std::size_t>(count));
    }
    return bytes;
}

// A file served once and then changed on disk is never answered from what was seen before.
TEST_F(FilesTest, StaticFileChangedAfterItWasServedIsServedAsItIsNow) {
    const fs::path css = m_root / "staticfiles/grades/app.css";
    const struct {
        const char* change;
        std::function<void()> apply;
        std::optional<std::string> plain;  // nullopt: no answer at all
        std::optional<std::string> gzip;
    } cases[] = {
        {"rewritten in place", [&] { write_file(css, "p { margin: 0; }"); }, "p { margin: 0; }",
         "body { color: red; }"},
        {"replaced by rename, with its copy",
         [&] {
             write_file(m_root / "new.css", "h1 { font-size: 2em; }");
             write_file(m_root / "new.css.gz", gzip_compress("h1 { font-size: 2em; }"));
             fs::rename(m_root / "new.css.gz", m_root / "staticfiles/grades/app.css.gz");
             fs::rename(m_root / "new.css", css);
         },
         "h1 { font-size: 2em; }", "h1 { font-size: 2em; }"},
        {"removed", [&] { fs::remove(css); }, std::nullopt, std::nullopt},
        {"a link out of the root now",
         [&] {
             fs::remove(css);
             fs::create_symlink(m_root / "secret_key", css);
         },
         std::nullopt, std::nullopt},
        {"its gzip copy removed", [&] { fs::remove(css.string() + ".gz"); }, "body { color: red; }",
         "body { color: red; }"},
    };
    for (const auto& test : cases) {
        fs::remove(css);
        write_file(css, "body { color: red; }");
        write_file(css.string() + ".gz", gzip_compress("body { color: red; }"));
        for (const char* coding : {"", "gzip"}) {
            const auto before = serve_static_file(request_with({{"Accept-Encoding", coding}}),
                                                  m_root / "staticfiles", "grades/app.css", false);
            ASSERT_TRUE(before) << test.change;
        }
        test.apply();
        for (const bool gzip : {false, true}) {
            const auto after =
                serve_static_file(request_with({{"Accept-Encoding", gzip ? "gzip" : ""}}),
                                  m_root / "staticfiles", "grades/app.css", false);
            const auto& expected = gzip ? test.gzip : test.plain;
            ASSERT_EQ(after.has_value(), expected.has_value()) << test.change;
            if (!after)
                continue;
            const bool gzipped = after->headers.get("Content-Encoding") == "gzip";
            const std::string bytes = sent_bytes(*after);
            EXPECT_EQ(gzipped ? gunzip(bytes) : bytes, *expected) << test.change << " " << gzip;
        }
    }
}

TEST_F(FilesTest, MediaFileAnswersByWhereThePathLeads) {
    // Leading out of the root, by dots or by a link, is a 400; staying inside without naming a
    // file is a 404. inner-link.jpg is served because its target lies inside, and students/x/../4
    // works though there is no folder x.
    const struct {
        std::string path;
        int status;
    } cases[] = {
        {"students/4/12-mia.jpg", 200},
        {"/students/4/./12-mia.jpg", 200},
        {"students/x/../4/12-mia.jpg", 200},
        {"inner-link.jpg", 200},
        {"../secret_key", 400},
        {"students/../../secret_key", 400},
        {"students/escape/secret_key", 400},
        {"link-to-key", 400},
        {"../media-old/x.jpg", 400},
        {"students/4", 404},
        {"", 404},
        {"students/4/missing.jpg", 404},
    };
    for (const auto& test : cases) {
        const Response response = serve_media_file(request_with({}), m_root / "media", test.path);
        EXPECT_EQ(response.status, test.status) << test.path;
        if (response.status != 200) {
            EXPECT_FALSE(response.body_file) << test.path;
            continue;
        }
        EXPECT_EQ(read_file(*response.body_file), "JPEG-BYTES");
        EXPECT_EQ(response.headers.get("Content-Type"), "image/jpeg");
    }
}

TEST_F(FilesTest, MediaFilesOtherThanPhotosAreOnlyDownloads) {
    write_file(m_root / "media/students/4/page.html", "<script>alert(1)</script>");
    write_file(m_root / "media/students/4/bild.svg", "<svg onload=\"alert(1)\"/>");
    write_file(m_root / "media/students/4/foto.PNG", "PNG-BYTES");
    // The photos keep their own type and may open in the browser. An SVG is an image but can carry
    // script, so like HTML it gets a neutral type, a sandbox policy and an attachment header.
    const struct {
        std::string path;
        std::optional<std::string> type;
        bool download;
    } cases[] = {
        {"students/4/12-mia.jpg", "image/jpeg", false},
        {"students/4/foto.PNG", "image/png", false},
        {"students/4/page.html", "application/octet-stream", true},
        {"students/4/bild.svg", "application/octet-stream", true},
    };
    for (const auto& test : cases) {
        const Response response = serve_media_file(request_with({}), m_root / "media", test.path);
        ASSERT_EQ(response.status, 200) << test.path;
        EXPECT_EQ(response.headers.get("Content-Type"), test.type) << test.path;
        EXPECT_EQ(response.headers.get("Content-Security-Policy"),
                  test.download ? std::optional<std::string>("sandbox") : std::nullopt)
            << test.path;
        EXPECT_EQ(
            response.headers.get("Content-Disposition").value_or("").starts_with("attachment"),
            test.download)
            << test.path;
    }
}

TEST_F(FilesTest, StoredUploadsNeverShareAName) {
    const fs::path media = m_root / "media";
    // Gives foto.jpg for attempt 0, foto_1.jpg for 1 and so on; store_upload moves on to the next
    // number while the name is taken.
    auto named = [](int attempt) {
        return "students/7/foto" + (attempt == 0 ? std::string() : "_" + std::to_string(attempt)) +
               ".jpg";
    };
    UploadedFile in_memory;
    in_memory.content = "ERSTES";
    in_memory.size = 6;
    // students/7 does not exist yet, so storing has to create it. The returned path is relative to
    // media.
    EXPECT_EQ(store_upload(in_memory, media, named), "students/7/foto.jpg");
    in_memory.content = "ZWEITES";
    EXPECT_EQ(store_upload(in_memory, media, named), "students/7/foto_1.jpg");

    // A spooled upload (as large ones arrive) is linked into place, never over an existing file.
    const fs::path spool = m_root / "spool-upload";
    write_file(spool, "GESPOOLT");
    UploadedFile spooled;
    spooled.spooled_path = spool;
    spooled.size = 8;
    EXPECT_EQ(store_upload(spooled, media, named), "students/7/foto_2.jpg");

    EXPECT_EQ(read_file(media / "students/7/foto.jpg"), "ERSTES");
    EXPECT_EQ(read_file(media / "students/7/foto_1.jpg"), "ZWEITES");
    EXPECT_EQ(read_file(media / "students/7/foto_2.jpg"), "GESPOOLT");
}

TEST_F(FilesTest, ConditionalRequestsGet304UnlessTheFileIsNewer) {
    const fs::path photo = m_root / "media/students/4/12-mia.jpg";
    const auto modified = system_clock::from_time_t(1767225600);  // 2026-01-01 00:00:00 UTC
    // The time is a whole second, since HTTP dates carry no fractions; file_clock may count from
    // another epoch, hence the conversion.
    fs::last_write_time(photo, std::chrono::file_clock::from_sys(modified));
    // An equal or later date gives 304, one second earlier gives 200, and a header that is no date
    // is ignored.
    const struct {
        std::optional<std::string> since;
        int status;
    } cases[] = {
        {std::nullopt, 200},
        {format_http_date(modified), 304},
        {format_http_date(modified + std::chrono::hours(1)), 304},
        {format_http_date(modified - std::chrono::seconds(1)), 200},
        {"not a date", 200},
    };
    for (const auto& test : cases) {
        Request request = request_with({});
        if (test.since)
            request.headers.add("If-Modified-Since", *test.since);
        const Response media = serve_media_file(request, m_root / "media", "students/4/12-mia.jpg");
        EXPECT_EQ(media.status, test.status) << test.since.value_or("none");
        EXPECT_EQ(media.headers.get("Last-Modified"), "Thu, 01 Jan 2026 00:00:00 GMT");
        EXPECT_EQ(media.status == 304, !media.body_file);
    }
    // app.css was written a moment ago, possibly within the same second. The header has lost its
    // fraction of a second, so the file time must be compared in whole seconds too for a 304.
    Request request = request_with({{"If-Modified-Since", format_http_date(system_clock::now())}});
    const auto cached = serve_static_file(request, m_root / "staticfiles", "grades/app.css", false);
    ASSERT_TRUE(cached);
    EXPECT_EQ(cached->status, 304);
}

TEST_F(FilesTest, CollectStaticCopiesFilesAndWritesReproducibleGzipCopies) {
    const fs::path source = m_root / "source";
    const fs::path target = m_root / "collected";
    write_file(source / "grades/app.css", std::string(2000, 'a') + "body{}");
    write_file(source / "grades/js/app.js", "console.log('x');");
    write_file(source / "grades/brand/icon.png", "PNG");
    write_file(source / "manifest.webmanifest", "{}");
    collect_static(source, target);

    EXPECT_EQ(read_file(target / "grades/app.css"), read_file(source / "grades/app.css"));
    EXPECT_EQ(gunzip(read_file(target / "grades/app.css.gz")),
              read_file(source / "grades/app.css"));
    EXPECT_EQ(gunzip(read_file(target / "grades/js/app.js.gz")), "console.log('x');");
    EXPECT_TRUE(fs::exists(target / "manifest.webmanifest.gz"));
    EXPECT_EQ(read_file(target / "grades/brand/icon.png"), "PNG");
    EXPECT_FALSE(fs::exists(target / "grades/brand/icon.png.gz"));
    const std::string first_gzip = read_file(target / "grades/app.css.gz");
    EXPECT_LT(first_gzip.size(), 200u);

    // A second collection writes the very same bytes; a changed source replaces copy and gzip.
    fs::remove(target / "grades/app.css.gz");
    // The source is unchanged, so the missing gzip copy alone must be enough to have it written
    // again.
    collect_static(source, target);
    EXPECT_EQ(read_file(target / "grades/app.css.gz"), first_gzip);
    write_file(source / "grades/js/app.js", "console.log('new');");
    // Moves the time forward, so the source is plainly newer than the copy made moments ago, even
    // where file times are coarse.
    fs::last_write_time(source / "grades/js/app.js",
                        fs::last_write_time(source / "grades/js/app.js") + std::chrono::seconds(5));
    collect_static(source, target);
    EXPECT_EQ(read_file(target / "grades/js/app.js"), "console.log('new');");
    EXPECT_EQ(gunzip(read_file(target / "grades/js/app.js.gz")), "console.log('new');");
}

// Fails once for a source that does not exist and once for a target that is a plain file, where no
// folder can be created.
TEST_F(FilesTest, CollectStaticReportsFailures) {
    EXPECT_THROW(collect_static(m_root / "no-such-source", m_root / "collected"),
                 std::runtime_error);
    write_file(m_root / "source/a.css", "x");
    write_file(m_root / "blocked", "a file where the target folder should be");
    EXPECT_THROW(collect_static(m_root / "source", m_root / "blocked"), std::runtime_error);
}

TEST(GzipCompress, RoundTripsAndIsReproducible) {
    std::string text;
    for (int i = 0; i < 5000; ++i)
        text += "Zeile " + std::to_string(i) + " äöü\n";
    const std::string packed = gzip_compress(text);
    EXPECT_EQ(gunzip(packed), text);
    EXPECT_EQ(gzip_compress(text), packed);
    // Bytes 4 to 7 of a gzip header hold the modification time; a real time there would make the
    // same text pack differently from run to run.
    EXPECT_EQ(packed.substr(4, 4), std::string(4, '\0')) << "gzip header time stamp must be 0";
    // Empty input still gives a complete gzip stream that unpacks to nothing.
    EXPECT_EQ(gunzip(gzip_compress("")), "");
}

}  // namespace
}  // namespace pennrix::web
