// Limits and results shared by the body parsers: a parser returns a value or an error, never
// throws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <variant>

namespace pennrix::web {

struct ParseLimits {
    std::size_t max_fields = 1000;  // form fields (query parameters count alike)
    std::size_t max_files = 100;    // file parts, empty "no file" parts included
    // Bytes of a body kept outside uploaded files: a whole urlencoded or raw body, or in a
    // multipart body everything but the files' contents (field values, part headers, boundaries).
    std::uint64_t max_memory_bytes = 2621440;
    // A file larger than this, or one that would bring the files kept in memory of one request
    // above it, goes to a temporary file while it is read.
    std::uint64_t spool_threshold = 2621440;
    // All files of one body kept in memory together; a file that would go beyond this is spooled
    // as well, so a hundred files just under the threshold cannot fill the memory.
    std::uint64_t max_memory_file_bytes = 10485760;
    // Header block of one multipart part.
    std::size_t max_part_header_bytes = 16384;
    // Where spool files go; empty means the system's temporary folder. The program spools into
    // its data folder, so that storing an upload in the media folder is a rename.
    std::filesystem::path spool_dir;
};

enum class ParseErrorKind {
    Malformed,      // not a valid body of its type
    TooManyFields,  // more than max_fields
    TooManyFiles,   // more than max_files
    TooLarge,       // more than max_memory_bytes outside files
    SpoolFailed,  // a temporary file could not be written (a fault of this machine, not the client)
};

struct ParseError {
    ParseErrorKind kind = ParseErrorKind::Malformed;
    std::string message;  // for logs; the client only learns the status
};

template <class T>
class ParseResult {
  public:
    ParseResult(T value) : m_data(std::move(value)) {}
    ParseResult(ParseError error) : m_data(std::move(error)) {}

    bool ok() const { return std::holds_alternative<T>(m_data); }
    explicit operator bool() const { return ok(); }
    T& value() { return std::get<T>(m_data); }
    const T& value() const { return std::get<T>(m_data); }
    const ParseError& error() const { return std::get<ParseError>(m_data); }

  private:
    std::variant<T, ParseError> m_data;
};

}  // namespace pennrix::web
