#include "reports/import/student_photos.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "core/crypto.h"
#include "core/image_check.h"
#include "core/zip_archive.h"
#include "records/student_repository.h"
#include "reports/import/import_failed.h"
#include "reports/import/import_limits.h"

namespace pennrix::reports {

namespace {

constexpr std::size_t SUFFIX_LENGTH = 7;

std::string text_of(const nlohmann::json& row, const char* key) {
    auto found = row.find(key);
    return found != row.end() && found->is_string() ? found->get<std::string>() : "";
}

// A class id is accepted as an integer only, so the folder name is made of digits (with a minus
// sign at most) and cannot hold a path separator.
std::string class_folder(const nlohmann::json& row) {
    auto found = row.find("school_class_id");
    if (found == row.end() || !found->is_number_integer())
        return "unassigned";
    return std::to_string(found->get<std::int64_t>());
}

// The last path component of the source name; a name that is no plain file name ("", ".",
// "..", a backslash or NUL inside) gives "<id>.jpg", so the archive never chooses a folder.
std::string file_name(const nlohmann::json& row, std::int64_t id) {
    std::string source = text_of(row, "photo");
    // "students/3/bild.jpg" gives "bild.jpg"; "students/" gives the empty name, which for id 12
    // becomes "12.jpg".
    std::string name = source.substr(
        source.find_last_of('/') == std::string::npos ? 0 : source.find_last_of('/') + 1);
    // The length 2 is needed because the second character is a NUL, which would end a plain C
    // string.
    bool plain = !name.empty() && name != "." && name != ".." &&
                 name.find_first_of(std::string("\\\0", 2)) == std::string::npos;
    return plain ? name : std::to_string(id) + ".jpg";
}

std::string with_suffix(const std::string& name) {
    auto dot = name.rfind('.');
    std::string suffix = "_" + core::random_alphanumeric(SUFFIX_LENGTH);
    // A name without a dot, or with its single dot in front, has no extension to keep, so the
    // suffix goes at the end: "bild.jpg" becomes "bild_" plus seven characters plus ".jpg", while
    // ".jpg" becomes ".jpg_" plus seven characters.
    if (dot == std::string::npos || dot == 0)
        return name + suffix;
    return name.substr(0, dot) + suffix + name.substr(dot);
}

// Creates the file exclusively; false when the name is taken.
bool write_new_file(const std::filesystem::path& path, const std::string& bytes) {
    // O_EXCL makes the test for an existing file and its creation one step, so a file that appears
    // in between is not overwritten.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        if (errno == EEXIST)
            return false;
        throw std::runtime_error("Foto " + path.filename().string() +
                                 " kann nicht geschrieben werden: " + std::strerror(errno));
    }
    std::size_t done = 0;
    // `write` may take fewer bytes than asked, so the loop goes on from `done`; a call interrupted
    // by a signal is simply repeated.
    while (done < bytes.size()) {
        ssize_t count = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0) {
            // Saved first, because `close` and `remove` may change `errno` before the message is
            // built.
            int error = errno;
            ::close(fd);
            // The path is not in `written` yet, so the incomplete file has to be removed here.
            std::filesystem::remove(path);
            throw std::runtime_error("Foto " + path.filename().string() +
                                     " kann nicht geschrieben werden: " + std::strerror(error));
        }
        done += static_cast<std::size_t>(count);
    }
    // Some file systems report a failed write only on closing, so this result counts as well.
    if (::close(fd) != 0) {
        std::filesystem::remove(path);
        throw std::runtime_error("Foto " + path.filename().string() +
                                 " kann nicht geschrieben werden.");
    }
    return true;
}

// Writes the photo under a free name in its folder; gives the stored (media-relative) name.
std::string write_photo(const std::filesystem::path& media_root, const std::string& folder,
                        const std::string& name, const std::string& bytes,
                        std::vector<std::filesystem::path>& written) {
    std::filesystem::create_directories(media_root / "students" / folder);
    std::string chosen = name;
    while (true) {
        std::string stored = "students/" + folder + "/" + chosen;
        if (write_new_file(media_root / stored, bytes)) {
            // Recorded right after the file is complete, before the database is touched, so that a
            // failing save still leaves the path for the clean-up.
            written.push_back(media_root / stored);
            return stored;
        }
        // The suffix is put on the original name, so repeated collisions do not pile up suffixes.
        chosen = with_suffix(name);
    }
}

// The photo's bytes after the checks an uploaded photo passes: a JPEG or PNG that decodes,
// within the byte and pixel limits.
std::string photo_bytes(const core::ZipReader& archive, const std::string& member) {
    std::string bytes;
    try {
        bytes = archive.read(member, core::MAX_IMAGE_BYTES).value();
    } catch (const core::ZipTooLarge&) {
        throw ImportFailed("Das Foto " + member + " ist größer als 10 MB.");
    } catch (const core::ZipFailed& damaged) {
        throw ImportFailed(member + " ist beschädigt: " + damaged.what());
    }
    if (!core::is_accepted_image(bytes))
        throw ImportFailed("Das Foto " + member +
                           " ist kein gültiges Bild (JPEG oder PNG) oder hat zu viele Pixel.");
    return bytes;
}

}  // namespace

std::int64_t import_student_photos(db::Connection& db, const core::ZipReader& archive,
                                   const nlohmann::json& students,
                                   const std::filesystem::path& media_root,
                                   std::vector<std::filesystem::path>& written) {
    if (!students.is_array())
        return 0;
    records::StudentRepository repository(db);
    std::int64_t count = 0;
    for (const auto& row : students) {
        std::string member = text_of(row, "photo_export_path");
        if (member.empty() || !archive.contains(member))
            continue;
        std::int64_t id = row.at("id").get<std::int64_t>();
        std::string bytes = photo_bytes(archive, member);
        records::Student student = repository.get(id);
        student.photo =
            write_photo(media_root, class_folder(row), file_name(row, id), bytes, written);
        repository.save(student);
        ++count;
    }
    return count;
}

}  // namespace pennrix::reports
