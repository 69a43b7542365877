#include "entry_points.h"

#include <unistd.h>
#include <cstdio>
#include <cstdlib>

#include "db/connection.h"
#include "db/sqlite_engine.h"

#include <filesystem>

#include "config/settings.h"
#include "core/csv.h"
#include "core/decimal.h"
#include "core/image_check.h"
#include "core/number_format.h"
#include "db/migrations.h"
#include "reports/import/data_import.h"
#include "web/parsing/cookies.h"
#include "web/parsing/multipart.h"
#include "web/parsing/urlencoded.h"
#include "web/request.h"
#include "web/request_security.h"

namespace pennrix::fuzz {

namespace {

// Aborts instead of throwing, so that no handler can swallow the failure and the fuzzer saves the
// input as a crash. Unlike assert(), it also works in builds with NDEBUG.
void require(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "broken invariant: %s\n", what);
        std::abort();
    }
}

// The first line of the input, and the rest.
std::pair<std::string_view, std::string_view> first_line(std::string_view input) {
    // "a\nb\nc" gives "a" and "b\nc"; without a newline the whole input is the first line and the
    // rest is empty. Both views point into the input, so nothing is copied.
    const auto end = input.find('\n');
    if (end == std::string_view::npos)
        return {input, {}};
    return {input.substr(0, end), input.substr(end + 1)};
}

}  // namespace

void urlencoded(std::string_view input) {
    // Limits this low are reached by short inputs, so the fuzzer gets to the refusals as well.
    web::ParseLimits limits;
    limits.max_fields = 50;
    limits.max_memory_bytes = 4096;
    auto form = web::parse_urlencoded(input, limits);
    if (!form)
        return;
    require(form.value().pairs().size() <= limits.max_fields, "urlencoded field limit");
    for (const auto& [name, value] : form.value().pairs()) {
        // Text that the replacement leaves unchanged held no invalid sequence, so equality proves
        // that the parser has already cleaned or refused bad bytes.
        require(web::replace_invalid_utf8(name) == name, "urlencoded names are UTF-8");
        require(web::replace_invalid_utf8(value) == value, "urlencoded values are UTF-8");
    }
}

// The first line is the Content-Type, the rest the body; the body goes in as pieces of a size
// the boundary's length picks, so that cuts land everywhere.
void multipart(std::string_view input) {
    const auto [content_type, body] = first_line(input);
    const auto boundary = web::parse_content_type_boundary(content_type);
    if (!boundary)
        return;
    web::ParseLimits limits;
    limits.max_fields = 20;
    limits.max_files = 5;
    limits.max_memory_bytes = 8192;
    limits.spool_threshold = 512;  // small, so that spooling is fuzzed too
    limits.max_part_header_bytes = 1024;
    web::MultipartParser parser(*boundary, limits);
    // Between 1 and 7 bytes, and never 0, which would keep the loop from advancing. A boundary of
    // 9 characters gives 1 + 9 % 7 = 3.
    const std::size_t piece = 1 + boundary->size() % 7;
    for (std::size_t at = 0; at < body.size(); at += piece) {
        if (!parser.feed(body.substr(at, piece)))
            break;
    }
    // Called after a refused piece too, so that finishing a parser that stopped halfway is also
    // exercised.
    auto result = parser.finish();
    if (!result)
        return;
    // The sizes are compared by reading each file back, which covers small parts as well as those
    // above the spool threshold.
    require(result.value().files.size() <= limits.max_files, "multipart file limit");
    for (const auto& file : result.value().files)
        require(file.read_all().size() == file.size, "multipart file size");
}

void cookies(std::string_view input) {
    for (const auto& [name, value] : web::parse_cookie_header(input)) {
        require(!name.empty(), "cookie names are not empty");
        for (const char c : name + value)
            require(static_cast<unsigned char>(c) >= 0x20 && c != 0x7f, "no control characters");
    }
}

// First line: the Host header; second: the Origin header; third: a Referer.
void host_and_origin(std::string_view input) {
    const auto [host, rest] = first_line(input);
    // Splitting the rest again yields the second and third header. With fewer lines the missing
    // ones are empty, which is a case worth testing in itself.
    const auto [origin, referer] = first_line(rest);
    config::Settings settings;
    settings.local_mode = true;
    settings.allowed_hosts = {"localhost", "127.0.0.1", ".schule.example"};
    settings.csrf_trusted_origins = {"https://proxy.schule.example"};
    web::Request request;
    request.headers.add("Host", std::string(host));
    const std::string bare = request.host_without_port();
    const bool allowed = web::is_host_allowed(bare, settings.allowed_hosts, false);
    // Reads as "allowed implies not empty": a refused host passes, whatever it is.
    require(!allowed || !bare.empty(), "an empty host is never allowed");
    (void)web::is_host_allowed(bare, {}, true);
    (void)web::own_origin(request, settings);
    (void)web::is_origin_allowed(origin, request, settings);
    (void)web::is_referer_allowed(referer, request, settings);
}

void decimal(std::string_view input) {
    if (const auto value = core::Decimal::parse(input)) {
        // Compares values and not texts, since the input may be written differently from what
        // str() gives. A value whose own text is refused fails as well.
        const auto again = core::Decimal::parse(value->str());
        require(again && *again == *value, "a decimal reads back as itself");
    }
    (void)core::parse_decimal_input(input);
}

void image_check(std::string_view input) {
    (void)core::is_accepted_image(input);
}

// An uploaded student list as the import reads it, down to the rows by header name.
void student_csv(std::string_view input) {
    const auto text = core::read_csv_bytes(input);
    std::string_view without_mark = input;
    if (without_mark.starts_with("\xEF\xBB\xBF"))
        without_mark.remove_prefix(3);
    // Checks both directions: valid UTF-8 must be read, and anything else must be refused. A
    // leading byte order mark is no part of the text that is judged.
    require(text.has_value() == core::is_valid_utf8(without_mark), "only UTF-8 is read");
    if (!text)
        return;
    for (const auto& record : text->records) {
        require(!record.empty(), "a record holds at least one value");
        for (const auto& value : record)
            require(core::is_valid_utf8(value), "values are cut at whole characters");
    }
    const auto rows = core::rows_by_header(text->records);
    // The first record is the header, so 3 records make 2 rows. The empty case stands apart
    // because size() - 1 is unsigned and would wrap to a huge number.
    require(rows.size() == (text->records.empty() ? 0 : text->records.size() - 1),
            "one row per record after the header");
}

// An uploaded export archive taken over into an empty grade book in memory, with its photos
// written below a private folder: whatever the archive states, nothing above the caps is written,
// and a refused import leaves nothing behind.
void data_import_archive(std::string_view input) {
    static const std::filesystem::path media =
        std::filesystem::temp_directory_path() /
        ("pennrix-fuzz-import-media-" + std::to_string(::getpid()));
    std::filesystem::remove_all(media);
    std::filesystem::create_directories(media);
    auto database_file = db::open_sqlite(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, 0);
    db::Connection& database = *database_file;
    db::migrate(database);
    bool imported = false;
    try {
        (void)reports::import_export_zip(database, media, input);
        imported = true;
    } catch (const reports::ImportFailed&) {
    }
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(media)) {
        if (!entry.is_regular_file())
            continue;
        ++files;
        require(entry.file_size() <= core::MAX_IMAGE_BYTES, "imported photos are capped");
    }
    if (!imported) {
        require(files == 0, "a refused import writes no photo");
        require(reports::app_is_empty(database), "a refused import stores nothing");
    }
    std::filesystem::remove_all(media);
}

const std::vector<Target>& targets() {
    static const std::vector<Target> all = {
        {"urlencoded", urlencoded},   {"multipart", multipart},
        {"cookies", cookies},         {"host_and_origin", host_and_origin},
        {"decimal", decimal},         {"image_check", image_check},
        {"student_csv", student_csv}, {"data_import_archive", data_import_archive},
    };
    return all;
}

}  // namespace pennrix::fuzz
