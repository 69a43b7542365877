/*
 * Wraps libzip for archives built in memory or read from memory or a file, turning its failures
 * into ZipError. ZipWriter collects members with add and gives the bytes with one finish, after
 * which add throws. libzip reads the member data only while closing, so the writer holds each
 * content until then. ZipReader tells an absent member, which gives nothing, from a damaged one,
 * which throws.
 */
#include "reports/archive/zip_archive.h"

#include <zip.h>

namespace pennrix::reports {

namespace {

constexpr std::string_view NOT_A_ZIP = "Die Datei ist keine gültige ZIP-Datei.";

std::string archive_error(zip_t* archive) {
    return zip_strerror(archive);
}

}  // namespace

ZipWriter::ZipWriter() {
    zip_error_t error;
    zip_error_init(&error);
    m_source = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (m_source != nullptr)
        m_archive = zip_open_from_source(m_source, ZIP_TRUNCATE, &error);
    // libzip takes over the source only when opening succeeds, so otherwise it is freed here; the
    // destructor does not run for a constructor that throws. The message is copied before
    // zip_error_fini releases its text.
    if (m_archive == nullptr) {
        std::string message = zip_error_strerror(&error);
        zip_error_fini(&error);
        if (m_source != nullptr)
            zip_source_free(m_source);
        throw ZipError("ZIP-Archiv kann nicht angelegt werden: " + message);
    }
    zip_error_fini(&error);
    // The finished bytes stay in the source after zip_close, which would otherwise free it.
    zip_source_keep(m_source);
}

// After a successful finish only the kept source is left. Before that, zip_discard drops the
// archive unwritten, along with its own hold on the source.
ZipWriter::~ZipWriter() {
    if (m_archive != nullptr)
        zip_discard(m_archive);
    if (m_source != nullptr)
        zip_source_free(m_source);
}

void ZipWriter::add(const std::string& name, std::string bytes) {
    if (m_archive == nullptr)
        throw std::logic_error("ZIP archive already finished");
    // The final 0 passed to zip_source_buffer leaves the bytes with the caller, uncopied. They
    // must stay in m_contents until zip_close has read them, at addresses that do not change as
    // more are added.
    const std::string& content = m_contents.emplace_back(std::move(bytes));
    zip_source_t* member = zip_source_buffer(m_archive, content.data(), content.size(), 0);
    if (member == nullptr)
        throw ZipError("ZIP-Eintrag " + name + ": " + archive_error(m_archive));
    // On success the archive owns the source; on failure it must be freed here. Without an
    // overwrite flag, a name already present is refused.
    zip_int64_t index = zip_file_add(m_archive, name.c_str(), member, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        zip_source_free(member);
        throw ZipError("ZIP-Eintrag " + name + ": " + archive_error(m_archive));
    }
    zip_set_file_compression(m_archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 3);
}

std::string ZipWriter::finish() {
    if (zip_close(m_archive) != 0)
        throw ZipError("ZIP-Archiv kann nicht geschrieben werden: " + archive_error(m_archive));
    // A successful close has freed the archive; after a failed one m_archive stays set for the
    // destructor to discard. Only now are the contents no longer needed.
    m_archive = nullptr;
    m_contents.clear();

    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_source_stat(m_source, &stat) != 0 || zip_source_open(m_source) != 0)
        throw ZipError("ZIP-Archiv kann nicht gelesen werden.");
    std::string bytes(static_cast<std::size_t>(stat.size), '\0');
    zip_int64_t read = zip_source_read(m_source, bytes.data(), stat.size);
    zip_source_close(m_source);
    if (read < 0 || static_cast<zip_uint64_t>(read) != stat.size)
        throw ZipError("ZIP-Archiv kann nicht gelesen werden.");
    return bytes;
}

ZipReader::ZipReader(std::string_view bytes) {
    // libzip opens an empty buffer as an empty archive; an empty upload is no archive at all.
    if (bytes.empty())
        throw ZipError(std::string(NOT_A_ZIP));
    zip_error_t error;
    zip_error_init(&error);
    // The buffer is not copied, so the caller's bytes must outlive the reader.
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    if (source != nullptr) {
        m_archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
        if (m_archive == nullptr)
            zip_source_free(source);
    }
    zip_error_fini(&error);
    if (m_archive == nullptr)
        throw ZipError(std::string(NOT_A_ZIP));
}

ZipReader::ZipReader(const std::filesystem::path& file) {
    std::error_code ignored;
    // A file that cannot be measured gives the largest value, not 0, and is left for zip_open to
    // refuse with the same message.
    if (std::filesystem::file_size(file, ignored) == 0)
        throw ZipError(std::string(NOT_A_ZIP));
    int error = 0;
    m_archive = zip_open(file.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (m_archive == nullptr)
        throw ZipError(std::string(NOT_A_ZIP));
}

ZipReader::~ZipReader() {
    if (m_archive != nullptr)
        zip_discard(m_archive);
}

bool ZipReader::contains(const std::string& name) const {
    return zip_name_locate(m_archive, name.c_str(), 0) >= 0;
}

std::optional<std::string> ZipReader::read(const std::string& name) const {
    zip_int64_t index = zip_name_locate(m_archive, name.c_str(), 0);
    if (index < 0)
        return std::nullopt;
    const auto position = static_cast<zip_uint64_t>(index);
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(m_archive, position, 0, &stat) != 0 || (stat.valid & ZIP_STAT_SIZE) == 0)
        throw ZipError(name + " ist beschädigt.");
    zip_file_t* member = zip_fopen_index(m_archive, position, 0);
    if (member == nullptr)
        throw ZipError(name + " ist beschädigt: " + archive_error(m_archive));
    // The stated size is only a hint: read to the end, which also checks the checksum.
    std::string bytes;
    // At most 64 MiB is reserved, whatever size the archive states; for a larger member the string
    // grows while reading.
    bytes.reserve(static_cast<std::size_t>(std::min<zip_uint64_t>(stat.size, 64u << 20)));
    char buffer[65536];
    zip_int64_t count = 0;
    while ((count = zip_fread(member, buffer, sizeof buffer)) > 0) {
        bytes.append(buffer, static_cast<std::size_t>(count));
    }
    // The error text belongs to the open member, so it is copied before zip_fclose.
    std::string failure = count < 0 ? zip_file_strerror(member) : "";
    zip_fclose(member);
    if (count < 0)
        throw ZipError(name + " ist beschädigt: " + failure);
    return bytes;
}

}  // namespace pennrix::reports
