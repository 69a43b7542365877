#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <sstream>

#include "support/test_files.h"
#include "web/parsing/cookies.h"
#include "web/parsing/multipart.h"
#include "web/parsing/urlencoded.h"

namespace pennrix::web {
namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// ---- urlencoded ------------------------------------------------------------------------------

TEST(ParseUrlencoded, DecodesPairsInOrder) {
    // Order and repeats are part of the result, so pairs are compared as a list and not as a map.
    // A pair is split at its first equals sign, which makes a=1=2 the value 1=2. A plus becomes a
    // space while %2B becomes a plus, so plus signs must be replaced before the percent escapes
    // are decoded. Empty pieces between ampersands yield nothing.
    const struct {
        std::string input;
        Pairs expected;
    } cases[] = {
        {"a=1&b=2", {{"a", "1"}, {"b", "2"}}},
        {"note=1&note=1&note=2&note=1",
         {{"note", "1"}, {"note", "1"}, {"note", "2"}, {"note", "1"}}},
        {"a+b=c+d%20e%2B", {{"a b", "c d e+"}}},
        {"a&b=&=c", {{"a", ""}, {"b", ""}, {"", "c"}}},
        {"&&a=1&&", {{"a", "1"}}},
        {"a=1=2", {{"a", "1=2"}}},
        {"name=M%C3%BCller", {{"name", "M\xC3\xBCller"}}},
        // Broken escapes stay literally.
        {"a=%zz&b=%4&c=%&d=100%", {{"a", "%zz"}, {"b", "%4"}, {"c", "%"}, {"d", "100%"}}},
        // Bytes that are not UTF-8 become U+FFFD, so no invalid text travels on.
        {"a=%FF&b=%C3", {{"a", "\xEF\xBF\xBD"}, {"b", "\xEF\xBF\xBD"}}},
        {"", {}},
    };
    for (const auto& test : cases) {
        auto result = parse_urlencoded(test.input);
        ASSERT_TRUE(result) << test.input;
        EXPECT_EQ(result.value().pairs(), test.expected) << test.input;
    }
}

TEST(ParseUrlencoded, EnforcesFieldAndSizeLimitsExactly) {
    // Builds f0=x&f1=x and so on up to f999=x, exactly 1000 fields, which the default limits still
    // accept. The body is far from the size limit, so the next field can fail only for the count.
    std::string fields;
    for (int i = 0; i < 1000; ++i)
        fields += (i ? "&f" : "f") + std::to_string(i) + "=x";
    ASSERT_TRUE(parse_urlencoded(fields));
    EXPECT_EQ(parse_urlencoded(fields).value().size(), 1000u);
    auto too_many = parse_urlencoded(fields + "&last=1");
    ASSERT_FALSE(too_many);
    EXPECT_EQ(too_many.error().kind, ParseErrorKind::TooManyFields);

    ParseLimits limits;
    // The limit is inclusive and counts the raw body: name and equals sign take 2 bytes, so 8
    // digits make 10 and pass, while 9 digits make 11 and are refused as TooLarge.
    limits.max_memory_bytes = 10;
    EXPECT_TRUE(parse_urlencoded("a=12345678", limits));  // 10 bytes
    auto too_large = parse_urlencoded("a=123456789", limits);
    ASSERT_FALSE(too_large);
    EXPECT_EQ(too_large.error().kind, ParseErrorKind::TooLarge);
}

TEST(ReplaceInvalidUtf8, KeepsValidAndReplacesEveryInvalidSequence) {
    // Each byte of a broken sequence is replaced by its own U+FFFD, not the sequence as a whole:
    // the surrogate of three bytes gives three, and the cut off E2 82 gives two. Reading goes on
    // right after them, so the x behind the four bytes beyond U+10FFFF survives.
    const std::pair<std::string, std::string> cases[] = {
        {"plain ascii", "plain ascii"},
        {"\xC3\xA4\xE2\x80\x93\xF0\x9F\x98\x80", "\xC3\xA4\xE2\x80\x93\xF0\x9F\x98\x80"},
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                                    // overlong "/"
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},                    // surrogate
        {"\xF4\x90\x80\x80x", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDx"},  // > U+10FFFF
        {"a\xE2\x82", "a\xEF\xBF\xBD\xEF\xBF\xBD"},                                  // cut off
    };
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(replace_invalid_utf8(input), expected);
}

// ---- cookies ---------------------------------------------------------------------------------

TEST(ParseCookieHeader, ReadsPairsAndSkipsGarbage) {
    // Quotes around a value are removed and the escaped quote inside is resolved. Dropped are the
    // piece without an equals sign, the one without a name, the name with a space in it, and ctl,
    // whose value holds a control byte: the escape takes the b as a hex digit and so stands for
    // 0x1B. A space inside a value is allowed.
    const auto cookies = parse_cookie_header(
        " sessionid=abc123 ; csrftoken=\"q\\\"x\"; garbage; =novalue; bad name=1; "
        "sessionid=second; empty=; theme=dark mode; ctl=a\x01b");
    const std::map<std::string, std::string> expected = {
        {"sessionid", "abc123"},  // the first of a repeated name wins
        {"csrftoken", "q\"x"},
        {"empty", ""},
        {"theme", "dark mode"},
    };
    // Comparing the whole map also proves that none of the skipped pieces left an entry behind.
    EXPECT_EQ(cookies, expected);
    EXPECT_TRUE(parse_cookie_header("").empty());
    EXPECT_TRUE(parse_cookie_header(";;;").empty());
}

// ---- multipart -------------------------------------------------------------------------------

const std::string BOUNDARY = "XyZb0undary";

// The empty line ends the headers. The last line break belongs to the boundary that follows and
// not to the content, so a part must be followed by another part or by closing() to be complete.
// Several headers are passed as one string joined with CRLF.
std::string part(const std::string& headers, const std::string& content) {
    return "--" + BOUNDARY + "\r\n" + headers + "\r\n\r\n" + content + "\r\n";
}
std::string field_part(const std::string& name, const std::string& value) {
    return part("Content-Disposition: form-data; name=\"" + name + "\"", value);
}
// An empty file name together with empty content is what a browser sends for a file input left
// blank. An empty content with a name is a real file.
std::string file_part(const std::string& name, const std::string& file_name,
                      const std::string& content) {
    return part("Content-Disposition: form-data; name=\"" + name + "\"; filename=\"" + file_name +
                    "\"\r\nContent-Type: application/octet-stream",
                content);
}
// The two dashes after the boundary mark the end of the body. Without them a parse has to fail,
// since the body may have been cut off.
std::string closing() {
    return "--" + BOUNDARY + "--\r\n";
}

// A readable account of everything a parse produced, to compare runs.
std::string describe(const ParseResult<MultipartBody>& result) {
    // Errors are reduced to their kind, so runs are equal even if their messages were to differ.
    if (!result)
        return "error " + std::to_string(static_cast<int>(result.error().kind));
    std::ostringstream text;
    for (const auto& [name, value] : result.value().fields.pairs()) {
        text << "field [" << name << "]=[" << value << "]\n";
    }
    for (const auto& file : result.value().files) {
        // read_all() gives the bytes whether the file is in memory or on disk. Whether it was
        // spooled is part of the text, but the path is not, so two runs may use different spool
        // files.
        text << "file [" << file.field_name << "] [" << file.file_name << "] [" << file.content_type
             << "] " << file.size << (file.spooled_path ? " spooled" : "") << " ["
             << file.read_all() << "]\n";
    }
    return text.str();
}

TEST(MultipartContentType, TakesTheWholeFamilyOddSpellingsIncluded) {
    EXPECT_TRUE(is_multipart_content_type("multipart/form-data; boundary=X"));
    EXPECT_TRUE(is_multipart_content_type("multipart/form-data, text/plain; boundary=X"));
    EXPECT_TRUE(is_multipart_content_type(" Multipart/Mixed"));
    EXPECT_FALSE(is_multipart_content_type("application/x-www-form-urlencoded"));
    EXPECT_FALSE(is_multipart_content_type("text/plain, multipart/form-data"));
    EXPECT_FALSE(is_multipart_content_type("multipart"));
    // The parser itself takes only the proper type, so the odd one is refused.
    EXPECT_FALSE(parse_content_type_boundary("multipart/form-data, text/plain; boundary=X"));
}

TEST(ParseContentTypeBoundary, AcceptsOnlyFormDataWithAValidBoundary) {
    // The media type and the parameter name ignore case, and other parameters may stand before the
    // boundary. Quotes allow a space or a semicolon inside it, but not a space at its end. An
    // absent, empty or 201 character boundary gives no value, so the caller cannot start parsing
    // with it.
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"multipart/form-data; boundary=abc", "abc"},
        {"Multipart/Form-Data;boundary=\"a b;c\"", "a b;c"},
        {"multipart/form-data; charset=utf-8; BOUNDARY=----WebKitFormBoundaryX",
         "----WebKitFormBoundaryX"},
        {"multipart/form-data", std::nullopt},
        {"multipart/form-data; boundary=", std::nullopt},
        {"multipart/form-data; boundary=\"ends in space \"", std::nullopt},
        {"multipart/form-data; boundary=" + std::string(201, 'a'), std::nullopt},
        {"multipart/mixed; boundary=abc", std::nullopt},
        {"application/x-www-form-urlencoded", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [input, expected] : cases) {
        EXPECT_EQ(parse_content_type_boundary(input), expected) << input;
    }
}

TEST(ParseMultipart, ReadsFieldsAndFilesAsBrowsersSendThem) {
    // The text field holds line breaks and a line starting with two dashes, which must stay
    // content because the boundary does not follow. The third photo carries two names: the encoded
    // filename* wins over filename and is decoded to Müller Anna.png.
    const std::string body =
        "preamble to ignore\r\n" + field_part("note", "1") + field_part("note", "1") +
        field_part("text", "line one\r\nline two\r\n--not the boundary") +
        file_part("fotos", "Kern Eva.jpg", "JPEGDATA") +
        file_part("fotos", "leer.txt", "") +  // a real, empty file stays
        part(
            "Content-Disposition: form-data; name=\"fotos\"; filename=\"ignored.txt\"; "
            "filename*=UTF-8''M%C3%BCller%20Anna.png\r\nContent-Type: image/png",
            "PNG") +
        part(
            "Content-Disposition: form-data; name=\"nichts\"; filename=\"\"\r\n"
            "Content-Type: application/octet-stream",
            "") +  // the "no file" of an empty file input
        closing() +
        "epilogue";
    const auto result = parse_multipart(body, BOUNDARY);
    // The checks below read value(), so the test has to stop here if parsing failed. The message
    // is evaluated only in that case.
    ASSERT_TRUE(result) << result.error().message;
    EXPECT_EQ(result.value().fields.get_all("note"), (std::vector<std::string>{"1", "1"}));
    EXPECT_EQ(result.value().fields.get("text"), "line one\r\nline two\r\n--not the boundary");
    const auto& files = result.value().files;
    // The body has four file parts but yields three files: leer.txt is kept with size 0, while the
    // unnamed part of nichts is dropped. The loop at the end confirms that what remains belongs to
    // fotos.
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[0].file_name, "Kern Eva.jpg");
    EXPECT_EQ(files[0].content, "JPEGDATA");
    EXPECT_EQ(files[1].file_name, "leer.txt");
    EXPECT_EQ(files[1].size, 0u);
    EXPECT_EQ(files[2].file_name, "M\xC3\xBCller Anna.png");
    EXPECT_EQ(files[2].content_type, "image/png");
    for (const auto& file : files)
        EXPECT_EQ(file.field_name, "fotos");
}

TEST(ParseMultipart, RefusesMalformedBodies) {
    const std::string good_part = field_part("a", "1");
    // Each row breaks one rule of the format. Rows with a bad part still end with closing() where
    // possible, so that the refusal comes from the part and not from a missing end. The binary row
    // needs its explicit length of 9 because it starts with a zero byte.
    const std::pair<std::string, std::string> cases[] = {
        {"empty body", ""},
        {"only a preamble", "just some text\r\n"},
        {"no closing boundary", good_part},
        {"cut inside a part",
         "--" + BOUNDARY + "\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\nval"},
        {"cut inside headers", "--" + BOUNDARY + "\r\nContent-Disposition: form-da"},
        {"no headers at all", "--" + BOUNDARY + "\r\n\r\nvalue\r\n" + closing()},
        {"no Content-Disposition", part("Content-Type: text/plain", "x") + closing()},
        {"not form-data", part("Content-Disposition: attachment; name=\"a\"", "x") + closing()},
        {"no name", part("Content-Disposition: form-data; filename=\"a.txt\"", "x") + closing()},
        {"header line without colon",
         part("Content-Disposition: form-data; name=\"a\"\r\nbroken", "x") + closing()},
        {"garbage after boundary", "--" + BOUNDARY + "garbage\r\n" + closing()},
        {"boundary as a prefix of a longer line", good_part + "--" + BOUNDARY + "extra\r\n"},
        {"binary garbage", std::string("\x00\xFF--\r\n\r\n\x01", 9)},
        {"header block too long",
         part("Content-Disposition: form-data; name=\"a\"\r\nX-Long: " + std::string(20000, 'x'),
              "1") +
             closing()},
    };
    for (const auto& [label, body] : cases) {
        const auto result = parse_multipart(body, BOUNDARY);
        // Checks just that the body is refused, not with which kind of error.
        EXPECT_FALSE(result) << label;
    }
    // The counterpart to the rows above: the end marker alone is accepted, so an empty form is no
    // error.
    EXPECT_TRUE(parse_multipart(closing(), BOUNDARY)) << "a body without parts is valid";
}

// Feeds the body cut at the given sizes (cycled) and describes the outcome.
std::string parse_in_pieces(const std::string& body, const std::vector<std::size_t>& sizes,
                            const ParseLimits& limits) {
    // A new parser for each run, because it carries state from piece to piece and finish() closes
    // the run.
    MultipartParser parser(BOUNDARY, limits);
    std::size_t offset = 0;
    for (std::size_t i = 0; offset < body.size(); ++i) {
        // The last piece is shortened to what is left. The sizes must be above zero and the list
        // not empty, or the offset would stop advancing and the modulo would divide by zero.
        const std::size_t size = std::min(sizes[i % sizes.size()], body.size() - offset);
        // The result of feed() is left aside here. Malformed bodies are fed to their end as well,
        // and the outcome is taken from finish() alone.
        parser.feed(std::string_view(body).substr(offset, size));
        offset += size;
    }
    return describe(parser.finish());
}

TEST(ParseMultipart, GivesTheSameResultHoweverTheBodyIsCut) {
    ParseLimits limits;
    limits.spool_threshold = 40;  // so that pieces also cross the switch to a spool file
    limits.spool_dir = std::filesystem::temp_directory_path();
    std::string binary;
    // 7 and 256 share no factor, so the first 256 bytes contain each byte value once, including
    // zero, CR, LF and the dash. With 300 bytes the file is also well above the threshold of 40.
    for (int i = 0; i < 300; ++i)
        binary += static_cast<char>(i * 7 % 256);
    // A string of false starts: it begins like a line break with the boundary but stops after 5 of
    // its characters, then offers more line breaks and dashes. A parser that holds back a possible
    // boundary at the end of a piece must give all of it back as content.
    const std::string almost = "\r\n--" + BOUNDARY.substr(0, 5) + "\r\n-\r\n--";
    // The first two bodies are valid. The third ends inside a header and the fourth has one dash
    // where two are needed, so errors too must not depend on the cuts. The second file holds 32
    // bytes and stays below the threshold, which puts a file on either side of it.
    const std::string bodies[] = {
        field_part("a", "1") + field_part("a", almost) + file_part("f", "x.bin", binary) +
            file_part("f", "y.bin", almost + almost) + closing(),
        "\r\n" + field_part("only", "") + closing(),
        field_part("a", "1") + "--" + BOUNDARY + "\r\nContent-Disposition: form-data; name=\"b\"",
        field_part("a", "1") + "--" + BOUNDARY + "-\r\n",
    };
    // The fixed seed repeats the same cuts on each run, so a failure can be reproduced.
    std::mt19937 random(20261215);
    for (const auto& body : bodies) {
        // A piece size larger than the body delivers it in one go and gives the reference for the
        // other runs. One byte at a time, in the next line, puts a cut at each possible place.
        const std::string whole = parse_in_pieces(body, {body.size() + 1}, limits);
        EXPECT_EQ(parse_in_pieces(body, {1}, limits), whole);
        for (int round = 0; round < 20; ++round) {
            // Sixteen sizes from 1 to 97 are repeated until the body is used up. That gives pieces
            // shorter and longer than the boundary, in a mix that changes with each round.
            std::vector<std::size_t> sizes;
            for (int i = 0; i < 16; ++i)
                sizes.push_back(1 + random() % 97);
            EXPECT_EQ(parse_in_pieces(body, sizes, limits), whole);
        }
    }
}

TEST(ParseMultipart, EnforcesFieldAndFileCountsExactly) {
    // Repeated names count one by one, so 1000 parts named f reach the limit just as different
    // names would.
    std::string fields;
    for (int i = 0; i < 1000; ++i)
        fields += field_part("f", "x");
    EXPECT_TRUE(parse_multipart(fields + closing(), BOUNDARY));
    const auto too_many_fields =
        parse_multipart(fields + field_part("f", "x") + closing(), BOUNDARY);
    ASSERT_FALSE(too_many_fields);
    EXPECT_EQ(too_many_fields.error().kind, ParseErrorKind::TooManyFields);

    // Empty "no file" parts count as files too: they are parts the client chose to send.
    std::string files;
    // The 99 files and one blank input make 100, which is still accepted. The second blank input
    // is number 101 and is refused, although neither of the two would appear among the parsed
    // files.
    for (int i = 0; i < 99; ++i)
        files += file_part("f", "a.txt", "x");
    const std::string no_file = file_part("g", "", "");
    EXPECT_TRUE(parse_multipart(files + no_file + closing(), BOUNDARY));
    const auto too_many_files = parse_multipart(files + no_file + no_file + closing(), BOUNDARY);
    ASSERT_FALSE(too_many_files);
    EXPECT_EQ(too_many_files.error().kind, ParseErrorKind::TooManyFiles);
}

TEST(ParseMultipart, CountsEverythingButFileContentsAgainstTheMemoryLimit) {
    const std::string file = file_part("f", "big.bin", std::string(5000, 'F'));
    const std::string body_without_value = file + field_part("v", "") + closing();
    ParseLimits limits;
    // The limit is worked out from the body itself: boundaries, headers and line breaks, minus the
    // 5000 bytes of file content, plus 100 for the value. A value of 100 bytes then meets it
    // exactly, and 101 bytes exceed it by one. Changing part() or file_part() does not upset the
    // sum.
    limits.max_memory_bytes = body_without_value.size() - 5000 + 100;
    const std::string at_limit = file + field_part("v", std::string(100, 'v')) + closing();
    const auto accepted = parse_multipart(at_limit, BOUNDARY, limits);
    ASSERT_TRUE(accepted);
    EXPECT_EQ(accepted.value().files.at(0).size, 5000u);
    const std::string over = file + field_part("v", std::string(101, 'v')) + closing();
    const auto refused = parse_multipart(over, BOUNDARY, limits);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, ParseErrorKind::TooLarge);
    // Bytes after the closing boundary count too: an endless epilogue is no way around the limit.
    EXPECT_FALSE(parse_multipart(at_limit + "x", BOUNDARY, limits));
}

// The term i / 251 shifts the pattern a little every 251 bytes, so it does not simply repeat every
// 256. Position 0 holds 0, position 256 holds 1 and position 65536 holds 5; a lost or swapped
// block would therefore show in the comparison.
std::string pattern_bytes(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 31 + i / 251) % 256);
    return bytes;
}

TEST(ParseMultipart, SpoolsFilesAboveTheThresholdToDiskWithTheirBytesIntact) {
    // Taken from the default limits, so the sizes follow if the default changes. A file of exactly
    // this size stays in memory, and one more byte sends it to disk.
    const std::uint64_t threshold = ParseLimits{}.spool_threshold;  // 2.5 MB
    const std::string at_threshold = pattern_bytes(threshold);
    const std::string above = pattern_bytes(threshold + 1);
    std::filesystem::path spool_path;
    {
        // The inner block ends the life of parser and result, the owners of the spool file, before
        // the last check looks for it.
        MultipartParser parser(BOUNDARY);
        const std::string body = file_part("a", "klein.bin", at_threshold) +
                                 file_part("b", "gross.bin", above) + closing();
        // Pieces of 64 KiB, as a server might read them, so the switch to disk happens in the
        // middle of a file with bytes already collected in memory.
        for (std::size_t offset = 0; offset < body.size(); offset += 65536) {
            ASSERT_TRUE(parser.feed(std::string_view(body).substr(offset, 65536)));
        }
        auto result = parser.finish();
        ASSERT_TRUE(result);
        const auto& files = result.value().files;
        ASSERT_EQ(files.size(), 2u);
        EXPECT_FALSE(files[0].spooled_path);
        EXPECT_EQ(files[0].content, at_threshold);
        ASSERT_TRUE(files[1].spooled_path);
        // The path is copied out because the result that holds it is gone when the path is needed
        // after the block.
        spool_path = *files[1].spooled_path;
        EXPECT_TRUE(files[1].content.empty());
        EXPECT_EQ(files[1].size, above.size());
        // The size on disk is read while the parser still exists, so finish() must have written
        // out what was buffered.
        EXPECT_EQ(std::filesystem::file_size(spool_path), above.size());
        EXPECT_EQ(files[1].read_all(), above);
    }
    EXPECT_FALSE(std::filesystem::exists(spool_path)) << "spool file outlived its owners";
}

TEST(ParseMultipart, CapsTheFilesKeptInMemoryPerBody) {
    // Each file is below the threshold; together they are not, so the later ones are spooled.
    ParseLimits limits;
    limits.spool_threshold = 100;
    // The memory budget is shared by the files of a body. The first two take 180 of the 250 bytes;
    // a third would make 270, so it goes to disk, and so do the fourth and fifth.
    limits.max_memory_file_bytes = 250;
    // Declared before the result, so it is destroyed after it: the spool files are released while
    // their folder is still there.
    const pennrix::testing::TempDir folder("pennrix-spool");
    limits.spool_dir = folder.path();
    std::string body;
    for (char name = 'a'; name <= 'e'; ++name)
        body += file_part(std::string(1, name), "teil.bin", std::string(90, name));
    auto result = parse_multipart(body + closing(), BOUNDARY, limits);
    ASSERT_TRUE(result);
    const auto& files = result.value().files;
    ASSERT_EQ(files.size(), 5u);
    std::vector<bool> spooled;
    for (const auto& file : files) {
        spooled.push_back(file.spooled_path.has_value());
        // Each file is filled with the letter of its own field name, so contents mixed up between
        // memory and disk would be noticed.
        EXPECT_EQ(file.read_all(), std::string(90, file.field_name[0]));
    }
    EXPECT_EQ(spooled, (std::vector<bool>{false, false, true, true, true}));
    EXPECT_EQ(files[2].spooled_path->parent_path(), folder.path());
}

TEST(ParseMultipart, RemovesSpoolFilesOfABodyThatFails) {
    ParseLimits limits;
    limits.spool_threshold = 10;
    const pennrix::testing::TempDir folder("pennrix-spool");
    const auto& spool_dir = folder.path();
    limits.spool_dir = spool_dir;
    // Counts the entries of the folder anew on each call, since a directory iterator can be walked
    // just once.
    const auto spool_files = [&] {
        return std::distance(std::filesystem::directory_iterator(spool_dir),
                             std::filesystem::directory_iterator());
    };
    {
        MultipartParser parser(BOUNDARY, limits);
        parser.feed(file_part("f", "a.bin", std::string(100, 'x')));
        // The second file is left open, with 50 bytes received and no boundary after it. Being
        // over the threshold of 10, it is already on disk, so the failure has to clean up one
        // finished and one unfinished file.
        parser.feed("--" + BOUNDARY +
                    "\r\nContent-Disposition: form-data; name=\"g\"; "
                    "filename=\"b.bin\"\r\n\r\n" +
                    std::string(50, 'y'));
        EXPECT_EQ(spool_files(), 2);
        EXPECT_FALSE(parser.finish());  // no closing boundary
        // The parser is still alive here, so it is the failed finish() that removed the files and
        // not the destructor. The next block tests the destructor on its own.
        EXPECT_EQ(spool_files(), 0);
    }
    {
        MultipartParser parser(BOUNDARY, limits);
        parser.feed(file_part("f", "a.bin", std::string(100, 'x')));
        EXPECT_EQ(spool_files(), 1);
    }  // abandoned without finish()
    EXPECT_EQ(spool_files(), 0);
}

TEST(ParseMultipart, RemovesOnlyLeftOverSpoolFilesAtTheStart) {
    ParseLimits limits;
    limits.spool_threshold = 10;
    const pennrix::testing::TempDir folder("pennrix-spool");
    limits.spool_dir = folder.path();
    // A real upload supplies a genuine spool file name, so the test need not repeat the naming
    // scheme. The result stays alive because its file is copied below.
    auto result = parse_multipart(file_part("f", "a.bin", std::string(100, 'x')) + closing(),
                                  BOUNDARY, limits);
    ASSERT_TRUE(result);
    // What a killed process leaves: a spool file nobody owns, beside the teacher's own files.
    const auto spooled = *result.value().files.at(0).spooled_path;
    // The added letter gives a name that still looks like a spool file but has no owner. The text
    // file gets the same bytes under an ordinary name, so the choice must rest on the name; the
    // folder with a matching name shows that directories are spared.
    const auto left_over = folder.path() / (spooled.filename().string() + "Z");
    std::filesystem::copy_file(spooled, left_over);
    const auto other = folder.path() / "notiz.txt";
    std::filesystem::copy_file(spooled, other);
    std::filesystem::create_directory(folder.path() / (spooled.filename().string() + "-ordner"));

    remove_left_over_spool_files(folder.path());
    EXPECT_FALSE(std::filesystem::exists(left_over));
    EXPECT_TRUE(std::filesystem::exists(other));
    EXPECT_TRUE(
        std::filesystem::is_directory(folder.path() / (spooled.filename().string() + "-ordner")));
    remove_left_over_spool_files(folder.path() / "fehlt");  // a missing folder is no error
}

TEST(ParseMultipart, ReportsASpoolFolderThatCannotBeWritten) {
    // The 100 bytes of the file exceed the threshold and force a write into a folder that does not
    // exist. The failure has to arrive as an error of its own kind, so that a caller can tell a
    // server problem from a malformed body.
    ParseLimits limits;
    limits.spool_threshold = 10;
    limits.spool_dir = "/nonexistent/pennrix/spool";
    const auto result = parse_multipart(file_part("f", "a.bin", std::string(100, 'x')) + closing(),
                                        BOUNDARY, limits);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, ParseErrorKind::SpoolFailed);
}

}  // namespace
}  // namespace pennrix::web
