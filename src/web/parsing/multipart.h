// multipart/form-data bodies: a streaming parser that takes the body in pieces of any size.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "web/form_data.h"
#include "web/parsing/parse_result.h"
#include "web/request.h"

namespace pennrix::web {

struct MultipartBody {
    FormData fields;
    std::vector<UploadedFile> files;  // in body order; several may share a field name
};

// True for every Content-Type of the multipart family, odd ones included
// ("multipart/form-data, text/plain; boundary=X", "Multipart/Mixed"): such a body always goes to
// our parser, which takes only a proper "multipart/form-data" and refuses the rest (400), rather
// than to whatever else might read it another way.
bool is_multipart_content_type(std::string_view content_type);

// The boundary of a "multipart/form-data" Content-Type value (quoted or not); nullopt for any
// other type and for a missing or invalid boundary (1 to 200 printable ASCII characters, not
// ending in a space).
std::optional<std::string> parse_content_type_boundary(std::string_view content_type);

// Removes the spool files that a process killed in the middle of an upload left in `dir` (only
// files with the spool files' own name prefix). Call it at the start, before requests arrive.
void remove_left_over_spool_files(const std::filesystem::path& dir);

// Parses one body. Feed it the bytes in order, in pieces of any size, then call finish() once.
// Fields and small files stay in memory; a file above limits.spool_threshold, or one that would
// take the files in memory above limits.max_memory_file_bytes, moves to a temporary file while
// it is read, owned by its UploadedFile (removed with the last copy, and with the
// parser when the body fails). Every part needs a Content-Disposition "form-data" with a name;
// a part with a filename parameter is a file (filename*=UTF-8''... wins over filename=); a file
// part with an empty file name and no bytes is the "no file" that browsers send and is dropped,
// but counts towards max_files.
class MultipartParser {
  public:
    MultipartParser(std::string_view boundary, ParseLimits limits = {});
    ~MultipartParser();
    MultipartParser(const MultipartParser&) = delete;
    MultipartParser& operator=(const MultipartParser&) = delete;

    // False as soon as the body is known to be malformed or over a limit; later calls do nothing.
    bool feed(std::string_view bytes);
    // The result after the last piece; an error when the closing boundary never came.
    ParseResult<MultipartBody> finish();

  private:
    enum class State { Preamble, AfterDelimiter, Padding, Headers, Body, Epilogue, Failed };
    struct Part {
        bool is_file = false;
        std::string name;
        std::string value;
        UploadedFile file;
        int spool_fd = -1;
    };

    bool step();
    bool step_preamble(std::string_view data);
    bool step_after_delimiter(std::string_view data);
    bool step_padding(std::string_view data);
    bool step_headers(std::string_view data);
    bool step_body(std::string_view data);
    // Marks bytes as processed and counts them against the limit; false when that is exceeded.
    bool consume(std::size_t count, bool file_content);
    bool begin_part(std::string_view header_block);
    bool write_part_data(std::string_view data);
    bool start_spool();
    void end_part();
    void close_spool();
    bool fail(ParseErrorKind kind, std::string message);

    std::string m_delimiter;  // CRLF "--" boundary
    ParseLimits m_limits;
    State m_state = State::Preamble;
    ParseError m_error;
    std::string m_buffer;  // bytes not yet processed start at m_start
    std::size_t m_start = 0;
    std::size_t m_synthetic_left = 2;  // the CRLF put in front so a body may open with the boundary
    std::size_t m_header_scan = 0;
    std::uint64_t m_non_file_bytes = 0;
    std::uint64_t m_memory_file_bytes = 0;  // contents of the files kept in memory so far
    std::size_t m_field_count = 0;
    std::size_t m_file_count = 0;
    Part m_part;
    MultipartBody m_result;
};

// One-shot form of the parser.
ParseResult<MultipartBody> parse_multipart(std::string_view body, std::string_view boundary,
                                           const ParseLimits& limits = {});

}  // namespace pennrix::web
