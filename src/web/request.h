// One HTTP request as the pipeline sees it, after the server has read and parsed the body.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "web/form_data.h"
#include "web/headers.h"

namespace pennrix::web {

// Owns a temporary file and removes it when the last owner lets go (a request that ends, a parser
// that gives up). Moving or renaming the file away first is fine: the removal then finds nothing.
class TempFile {
  public:
    explicit TempFile(std::filesystem::path path) : m_path(std::move(path)) {}
    ~TempFile();
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    const std::filesystem::path& path() const { return m_path; }

  private:
    std::filesystem::path m_path;
};

// An uploaded file. Small files stay in memory (`content`); files above the in-memory limit are
// spooled to a temporary file (`spooled_path`), which is removed when the request ends.
struct UploadedFile {
    std::string field_name;
    std::string file_name;  // as the browser sent it; never trusted as a path
    std::string content_type;
    std::uint64_t size = 0;
    std::string content;                                // when not spooled
    std::optional<std::filesystem::path> spooled_path;  // when spooled
    std::shared_ptr<const TempFile> spool;              // removes the spool file with the last copy
    // The bytes, read from the spool file when needed.
    std::string read_all() const;
};

struct Request {
    std::string method;        // upper case: "GET", "POST", ...
    std::string path;          // percent-decoded path as received, e.g. "/klassen/3/"
    std::string query_string;  // raw, without "?"
    FormData query;            // parsed query string
    FormData form;             // fields of an urlencoded or multipart body
    std::vector<UploadedFile> files;
    // The raw body of a request that is neither urlencoded nor multipart (at most the in-memory
    // body limit); empty for form bodies, which arrive parsed in `form` and `files`.
    std::string body;
    Headers headers;
    std::map<std::string, std::string> cookies;
    std::string remote_address;
    bool is_multipart = false;

    // Host header without its port ("localhost:8765" -> "localhost", "[::1]:80" -> "[::1]");
    // empty when what follows the host is no port ("localhost:abc", "[::1]x").
    std::string host_without_port() const;
    // The path with the query string, as it arrived ("/a/?x=1").
    std::string full_path() const;
};

}  // namespace pennrix::web
