#include "web/parsing/multipart.h"

#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <utility>

#include "web/headers.h"
#include "web/parsing/urlencoded.h"

namespace pennrix::web {

namespace {

// Also bounds the tail that the preamble and body steps hold back: at most 203 bytes, one less
// than the delimiter with its four leading characters.
constexpr std::size_t MAX_BOUNDARY_LENGTH = 200;
// Used both to create spool files and to find left-over ones, so files written under another
// prefix are not found by the clean-up.
constexpr std::string_view SPOOL_FILE_PREFIX = "pennrix-upload-";

bool is_space(char c) {
    return c == ' ' || c == '\t';
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && is_space(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && is_space(text.back()))
        text.remove_suffix(1);
    return text;
}

// Changes ASCII letters only and does not depend on the locale.
std::string lower(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return result;
}

std::size_t find_bytes(std::string_view haystack, std::string_view needle) {
    // memmem is linear in the haystack, so a hostile body cannot make the scan quadratic.
    const void* hit = ::memmem(haystack.data(), haystack.size(), needle.data(), needle.size());
    if (hit == nullptr)
        return std::string_view::npos;
    return static_cast<std::size_t>(static_cast<const char*>(hit) - haystack.data());
}

// A header value "type; a=1; b="x y"" split into its lower-cased type and parameters.
struct HeaderValue {
    // Lower-cased like the parameter names, so comparisons with lower-case literals ignore case;
    // parameter values keep theirs.
    std::string type;
    std::vector<std::pair<std::string, std::string>> params;

    // When a parameter repeats, the first one wins.
    std::optional<std::string> param(std::string_view name) const {
        for (const auto& [key, value] : params) {
            if (key == name)
                return value;
        }
        return std::nullopt;
    }
};

// Expects pos on the opening quote and leaves it just past the closing one. A backslash is dropped
// and the character after it taken literally, so an escaped quote does not end the value.
std::string read_quoted(std::string_view text, std::size_t& pos) {
    std::string value;
    ++pos;  // opening quote
    while (pos < text.size() && text[pos] != '"') {
        if (text[pos] == '\\' && pos + 1 < text.size())
            ++pos;
        value += text[pos++];
    }
    if (pos < text.size())
        ++pos;  // closing quote; a missing one ends the value at the end
    return value;
}

// Walks the text once, with pos on the next unread character. Quoted values go through
// read_quoted, so a semicolon inside quotes does not split: form-data; name="a;b" gives the type
// form-data and one parameter, name, with the value a;b. A parameter without an equals sign gets
// an empty value.
HeaderValue parse_header_value(std::string_view text) {
    HeaderValue result;
    std::size_t pos = std::min(text.find(';'), text.size());
    result.type = lower(trim(text.substr(0, pos)));
    while (pos < text.size()) {
        while (pos < text.size() && (text[pos] == ';' || is_space(text[pos])))
            ++pos;
        const std::size_t name_end = std::min(text.find_first_of("=;", pos), text.size());
        std::string name = lower(trim(text.substr(pos, name_end - pos)));
        pos = name_end;
        std::string value;
        if (pos < text.size() && text[pos] == '=') {
            ++pos;
            while (pos < text.size() && is_space(text[pos]))
                ++pos;
            if (pos < text.size() && text[pos] == '"') {
                value = read_quoted(text, pos);
            } else {
                const std::size_t value_end = std::min(text.find(';', pos), text.size());
                value = std::string(trim(text.substr(pos, value_end - pos)));
                pos = value_end;
            }
        }
        // A trailing semicolon leaves an empty name, which is dropped.
        if (!name.empty())
            result.params.emplace_back(std::move(name), std::move(value));
    }
    return result;
}

// A Latin-1 byte is its own code point, so bytes from 0x80 up need exactly two UTF-8 bytes: 0xE9
// becomes 0xC3 0xA9.
std::string latin1_to_utf8(std::string_view text) {
    std::string result;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            result += c;
        } else {
            result += static_cast<char>(0xC0 | (byte >> 6));
            result += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return result;
}

// RFC 5987 "UTF-8''name%20with%20blanks"; nullopt for a charset other than UTF-8 or Latin-1.
std::optional<std::string> decode_extended_value(std::string_view text) {
    const std::size_t first = text.find('\'');
    if (first == std::string_view::npos)
        return std::nullopt;
    const std::size_t second = text.find('\'', first + 1);
    if (second == std::string_view::npos)
        return std::nullopt;
    const std::string charset = lower(text.substr(0, first));
    // The language tag between the two quotes is skipped. The decoded bytes mean nothing until the
    // charset below says how to read them.
    const std::string bytes = percent_decode(text.substr(second + 1), false);
    if (charset == "utf-8")
        return replace_invalid_utf8(bytes);
    if (charset == "iso-8859-1")
        return latin1_to_utf8(bytes);
    return std::nullopt;
}

struct PartHeaders {
    std::optional<std::string> disposition;
    std::string content_type;
};

// Keeps the two headers the parser uses and ignores others; a repeated header replaces the earlier
// one. A line without a colon or with a blank name makes the whole block malformed. An empty block
// passes here and is refused by begin_part() for its missing disposition.
std::optional<PartHeaders> parse_part_headers(std::string_view block) {
    PartHeaders headers;
    while (!block.empty()) {
        const std::size_t end = std::min(block.find("\r\n"), block.size());
        const std::string_view line = block.substr(0, end);
        block.remove_prefix(std::min(end + 2, block.size()));
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos || trim(line.substr(0, colon)).empty()) {
            return std::nullopt;
        }
        const std::string_view name = trim(line.substr(0, colon));
        const std::string_view value = trim(line.substr(colon + 1));
        if (iequals(name, "Content-Disposition"))
            headers.disposition = std::string(value);
        if (iequals(name, "Content-Type"))
            headers.content_type = std::string(value);
    }
    return headers;
}

}  // namespace

bool is_multipart_content_type(std::string_view content_type) {
    constexpr std::string_view FAMILY = "multipart/";
    const auto start = content_type.find_first_not_of(" \t");
    if (start == std::string_view::npos || content_type.size() - start < FAMILY.size())
        return false;
    return iequals(content_type.substr(start, FAMILY.size()), FAMILY);
}

// Gives the boundary that MultipartParser needs, without the leading dashes, or nullopt when the
// type is not multipart/form-data or the boundary is missing, empty, too long, not printable ASCII
// or ends in a space.
std::optional<std::string> parse_content_type_boundary(std::string_view content_type) {
    const HeaderValue value = parse_header_value(content_type);
    if (value.type != "multipart/form-data")
        return std::nullopt;
    std::optional<std::string> boundary = value.param("boundary");
    if (!boundary || boundary->empty() || boundary->size() > MAX_BOUNDARY_LENGTH) {
        return std::nullopt;
    }
    const bool printable = std::all_of(boundary->begin(), boundary->end(),
                                       [](char c) { return c >= 0x20 && c <= 0x7E; });
    if (!printable || boundary->back() == ' ')
        return std::nullopt;
    return boundary;
}

// The delimiter begins with a line break, but a body may open directly with its first boundary.
// Starting the buffer with a line break lets the same search find that one too. A bad boundary
// does not throw: the parser starts out failed, feed() returns false and finish() gives the error.
MultipartParser::MultipartParser(std::string_view boundary, ParseLimits limits)
    : m_delimiter("\r\n--" + std::string(boundary)), m_limits(std::move(limits)), m_buffer("\r\n") {
    if (boundary.empty() || boundary.size() > MAX_BOUNDARY_LENGTH) {
        fail(ParseErrorKind::Malformed, "invalid multipart boundary");
    }
}

// A parser dropped in the middle of a spooled part still holds an open descriptor.
MultipartParser::~MultipartParser() {
    close_spool();
}

// False means the parse has failed and further bytes are pointless. True only means nothing is
// wrong so far; whether the body is complete is known in finish().
bool MultipartParser::feed(std::string_view bytes) {
    if (m_state == State::Failed)
        return false;
    m_buffer.append(bytes);
    while (m_state != State::Failed && step()) {
    }
    // Drop processed bytes now and then; the unprocessed rest is at most a header block or a
    // delimiter's length, so this stays cheap however the body is cut.
    if (m_start == m_buffer.size() || m_start >= 65536) {
        // m_header_scan counts from m_start, not from the start of the buffer, so it stays valid
        // when the processed bytes are removed.
        m_buffer.erase(0, m_start);
        m_start = 0;
    }
    return m_state != State::Failed;
}

// Only the epilogue state is a success, as it is reached through the closing delimiter alone. The
// result is moved out, so a second call would not return it again.
ParseResult<MultipartBody> MultipartParser::finish() {
    if (m_state != State::Failed && m_state != State::Epilogue) {
        fail(ParseErrorKind::Malformed, "multipart body ends before its closing boundary");
    }
    if (m_state == State::Failed)
        return m_error;
    return std::move(m_result);
}

// Returns true when the state has changed and the remaining bytes can be looked at again, false
// when more input is needed or the parse has failed.
bool MultipartParser::step() {
    // The view points into m_buffer. It stays valid during a step because consume() only moves
    // m_start; bytes are erased in feed() after the steps are done.
    const std::string_view data = std::string_view(m_buffer).substr(m_start);
    switch (m_state) {
        case State::Preamble:
            return step_preamble(data);
        case State::AfterDelimiter:
            return step_after_delimiter(data);
        case State::Padding:
            return step_padding(data);
        case State::Headers:
            return step_headers(data);
        case State::Body:
            return step_body(data);
        case State::Epilogue:
            // Bytes after the closing boundary are discarded but still count towards
            // max_memory_bytes.
            consume(data.size(), false);
            return false;
        case State::Failed:
            return false;
    }
    return false;
}

bool MultipartParser::step_preamble(std::string_view data) {
    const std::size_t pos = find_bytes(data, m_delimiter);
    if (pos == std::string_view::npos) {
        // The last bytes may be the start of a delimiter cut by the end of this piece. With the
        // boundary abc the delimiter has 7 bytes, so of 100 bytes 94 are dropped and 6 are kept.
        consume(data.size() - std::min(data.size(), m_delimiter.size() - 1), false);
        return false;
    }
    if (!consume(pos + m_delimiter.size(), false))
        return false;
    m_state = State::AfterDelimiter;
    return true;
}

// Two bytes decide: two dashes close the body, anything else has to be the rest of a boundary
// line. A single byte could be half of the dashes, so the step waits.
bool MultipartParser::step_after_delimiter(std::string_view data) {
    if (data.size() < 2)
        return false;
    if (data.substr(0, 2) == "--") {
        if (!consume(2, false))
            return false;
        m_state = State::Epilogue;
        return true;
    }
    m_state = State::Padding;
    return true;
}

// Skips blanks between the boundary and its line end. If the data is nothing but blanks, they are
// consumed and the state stays, since more may follow.
bool MultipartParser::step_padding(std::string_view data) {
    std::size_t spaces = 0;
    while (spaces < data.size() && is_space(data[spaces]))
        ++spaces;
    if (!consume(spaces, false) || spaces == data.size())
        return false;
    // Only the carriage return is checked and it is not consumed; step_headers() expects the full
    // line break at the start of its data.
    if (data[spaces] != '\r')
        return fail(ParseErrorKind::Malformed, "garbage after a boundary");
    m_state = State::Headers;
    // An offset left from the previous part would make the search start too far into this block.
    m_header_scan = 0;
    return true;
}

bool MultipartParser::step_headers(std::string_view data) {
    // data starts with the CRLF that ends the boundary line; the block ends with an empty line.
    if (data.size() >= 2 && data.substr(0, 2) != "\r\n") {
        return fail(ParseErrorKind::Malformed, "garbage after a boundary");
    }
    // Starts where the last search gave up, so a header block that arrives in tiny pieces is not
    // scanned from its beginning each time.
    const std::size_t pos = data.find("\r\n\r\n", m_header_scan);
    if (pos == std::string_view::npos) {
        if (data.size() > m_limits.max_part_header_bytes + 4) {
            return fail(ParseErrorKind::TooLarge, "multipart part header too long");
        }
        // The terminator has four bytes, and up to three of them may already be here, so the last
        // three are searched again.
        m_header_scan = data.size() >= 3 ? data.size() - 3 : 0;
        return false;
    }
    if (pos > m_limits.max_part_header_bytes + 2) {
        return fail(ParseErrorKind::TooLarge, "multipart part header too long");
    }
    // At pos 0 the boundary line is followed directly by the empty line, so there are no headers;
    // pos - 2 would wrap around to a huge length.
    const std::string_view block = pos == 0 ? std::string_view{} : data.substr(2, pos - 2);
    if (!begin_part(block) || !consume(pos + 4, false))
        return false;
    m_state = State::Body;
    return true;
}

// Passes on content as it arrives, so a large file never has to fit in the buffer as a whole. When
// the delimiter is found, the bytes before it are written, the part is closed, and only then is
// the delimiter consumed.
bool MultipartParser::step_body(std::string_view data) {
    const std::size_t pos = find_bytes(data, m_delimiter);
    if (pos == std::string_view::npos) {
        // The tail might be the start of the next delimiter: keep it until more bytes come.
        const std::size_t safe = data.size() - std::min(data.size(), m_delimiter.size() - 1);
        if (!write_part_data(data.substr(0, safe)))
            return false;
        // The result needs no check: this branch returns false either way, and feed() looks at the
        // state.
        consume(safe, m_part.is_file);
        return false;
    }
    if (!write_part_data(data.substr(0, pos)) || !consume(pos, m_part.is_file))
        return false;
    end_part();
    if (!consume(m_delimiter.size(), false))
        return false;
    m_state = State::AfterDelimiter;
    return true;
}

// Moves past processed bytes and charges those outside file content (headers, delimiters, field
// values, preamble and epilogue) to max_memory_bytes. False means that limit was passed and the
// parser has failed.
bool MultipartParser::consume(std::size_t count, bool file_content) {
    // These bytes are left out of the total, so the line break the constructor puts in front of
    // the body need not be charged to the client.
    const std::size_t synthetic = std::min(count, m_synthetic_left);
    m_synthetic_left -= synthetic;
    m_start += count;
    if (file_content)
        return true;
    m_non_file_bytes += count - synthetic;
    if (m_non_file_bytes > m_limits.max_memory_bytes) {
        return fail(ParseErrorKind::TooLarge, "multipart body above the size limit outside files");
    }
    return true;
}

// Sets up m_part from its headers and decides between field and file: a part with a usable
// filename parameter, even an empty one, is a file. The counts are raised before any content is
// read, so an empty file input also uses up one of max_files.
bool MultipartParser::begin_part(std::string_view header_block) {
    const std::optional<PartHeaders> headers = parse_part_headers(header_block);
    if (!headers)
        return fail(ParseErrorKind::Malformed, "malformed part header");
    if (!headers->disposition)
        return fail(ParseErrorKind::Malformed, "part without disposition");
    const HeaderValue disposition = parse_header_value(*headers->disposition);
    const std::optional<std::string> name = disposition.param("name");
    if (disposition.type != "form-data" || !name) {
        return fail(ParseErrorKind::Malformed, "part is not a named form-data part");
    }
    m_part = Part{};
    m_part.name = replace_invalid_utf8(*name);
    std::optional<std::string> file_name;
    // The extended form goes first; if its charset is not supported, the plain filename is used
    // instead.
    if (auto extended = disposition.param("filename*"))
        file_name = decode_extended_value(*extended);
    if (!file_name) {
        if (auto plain = disposition.param("filename"))
            file_name = replace_invalid_utf8(*plain);
    }
    if (!file_name) {
        if (++m_field_count > m_limits.max_fields) {
            return fail(ParseErrorKind::TooManyFields, "too many form fields");
        }
        return true;
    }
    if (++m_file_count > m_limits.max_files) {
        return fail(ParseErrorKind::TooManyFiles, "too many uploaded files");
    }
    m_part.is_file = true;
    m_part.file.field_name = m_part.name;
    m_part.file.file_name = std::move(*file_name);
    m_part.file.content_type = headers->content_type;
    return true;
}

// Appends to the current part. Field values go to memory; file content does too until a limit
// would be passed, then to the spool file, where the file stays for the rest of the part.
bool MultipartParser::write_part_data(std::string_view data) {
    if (data.empty())
        return true;
    if (!m_part.is_file) {
        m_part.value.append(data);
        return true;
    }
    UploadedFile& file = m_part.file;
    // Tested before the bytes are added. With a threshold of 100, a file holding 80 bytes that
    // receives 30 more would reach 110, so the 80 are moved to disk first and the 30 follow.
    const bool over_file_limit = file.size + data.size() > m_limits.spool_threshold;
    // This total spans the files of the whole body, so many small files cannot together hold more
    // than max_memory_file_bytes.
    const bool over_body_limit = m_memory_file_bytes + data.size() > m_limits.max_memory_file_bytes;
    if (!file.spool && (over_file_limit || over_body_limit) && !start_spool())
        return false;
    file.size += data.size();
    if (!file.spool) {
        file.content.append(data);
        m_memory_file_bytes += data.size();
        return true;
    }
    while (!data.empty()) {
        // write() may take only part of the data or be interrupted by a signal, so the loop
        // carries on with what is left.
        const ssize_t written = ::write(m_part.spool_fd, data.data(), data.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            return fail(ParseErrorKind::SpoolFailed,
                        "cannot write upload spool file: " + std::string(::strerror(errno)));
        }
        data.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// Matches by name alone and cannot tell an abandoned file from one in use, so it must run while no
// parser is spooling into dir. A directory that cannot be opened gives an empty loop, and files
// that cannot be removed are skipped.
void remove_left_over_spool_files(const std::filesystem::path& dir) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
        std::error_code ignored;
        if (entry.is_regular_file(ignored) &&
            entry.path().filename().string().starts_with(SPOOL_FILE_PREFIX))
            std::filesystem::remove(entry.path(), ignored);
    }
}

// Moves the current file from memory to a new temporary file. Called from write_part_data() when
// the file has no spool yet; on success later bytes go to the descriptor.
bool MultipartParser::start_spool() {
    std::error_code error;
    std::filesystem::path dir = m_limits.spool_dir;
    if (dir.empty())
        dir = std::filesystem::temp_directory_path(error);
    // mkstemp replaces the six X characters in place, so after the call pattern holds the real
    // path.
    std::string pattern = (dir / (std::string(SPOOL_FILE_PREFIX) + "XXXXXX")).string();
    const int fd = error ? -1 : ::mkstemp(pattern.data());
    if (fd < 0) {
        return fail(ParseErrorKind::SpoolFailed,
                    "cannot create upload spool file in " + dir.string());
    }
    UploadedFile& file = m_part.file;
    m_part.spool_fd = fd;
    file.spool = std::make_shared<TempFile>(pattern);
    file.spooled_path = pattern;
    // The bytes are taken out of the file first, and content is then set to empty explicitly
    // because a moved-from string has no specified value.
    const std::string in_memory = std::move(file.content);
    file.content = std::string();
    // write_part_data() below adds these bytes to the size again: 80 goes to 0 and back to 80. The
    // memory total is lowered for good, which leaves room for other files.
    file.size -= in_memory.size();
    m_memory_file_bytes -= in_memory.size();
    // This call does not come back here, because file.spool is now set and the data goes straight
    // to the descriptor.
    return write_part_data(in_memory);
}

// Closes the spool descriptor, then hands the part to the result. Field values are checked for
// valid UTF-8 only now, since a multi-byte character may have been split between two pieces.
void MultipartParser::end_part() {
    close_spool();
    if (!m_part.is_file) {
        m_result.fields.add(std::move(m_part.name), replace_invalid_utf8(m_part.value));
        return;
    }
    // An empty file input: browsers send a part without file name and bytes. It means "no file".
    if (m_part.file.file_name.empty() && m_part.file.size == 0)
        return;
    m_result.files.push_back(std::move(m_part.file));
}

// Resetting the descriptor to -1 makes repeated calls harmless, as end_part(), fail() and the
// destructor may each get here.
void MultipartParser::close_spool() {
    if (m_part.spool_fd < 0)
        return;
    ::close(m_part.spool_fd);
    m_part.spool_fd = -1;
}

// Records the first error and ignores later ones. It returns false so that callers can write
// return fail(...). The descriptor is closed before m_part is reset, because the reset would lose
// its number.
bool MultipartParser::fail(ParseErrorKind kind, std::string message) {
    if (m_state == State::Failed)
        return false;
    m_state = State::Failed;
    m_error = ParseError{kind, std::move(message)};
    close_spool();
    // Spool files of the failed body go with their owners.
    m_part = Part{};
    m_result = MultipartBody{};
    return false;
}

ParseResult<MultipartBody> parse_multipart(std::string_view body, std::string_view boundary,
                                           const ParseLimits& limits) {
    MultipartParser parser{boundary, limits};
    // The result can be ignored, because a failure is kept in the parser and returned by finish().
    parser.feed(body);
    return parser.finish();
}

}  // namespace pennrix::web
