/*
 * Builds the relative storage path of a student photo from an untidy uploaded file name. The name
 * is reduced to its last component, composed, trimmed, filtered by character, split into stem and
 * extension, and joined to a prefix made of the class and student ids, then cut to the length
 * limit. student_photo_path asks student_photo_candidate for names until one is not yet taken
 * under the media root; that check is the only contact with the disk.
 */
#include "records/photo_path.h"

#include <utf8proc.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "core/crypto.h"
#include "core/text.h"
#include "records/detail/utf8.h"

namespace pennrix::records {

namespace {

constexpr std::string_view FALLBACK_STEM = "foto";
// With its leading underscore the suffix takes 8 characters of the path.
constexpr std::size_t SUFFIX_LENGTH = 7;

// Cuts at either kind of slash, whatever system the name comes from: "C:\pics\a.jpg" gives
// "a.jpg". A name ending in a slash gives an empty string, which split_extension later turns into
// the fallback stem.
std::string_view last_path_component(std::string_view name) {
    auto separator = name.find_last_of("/\\");
    return separator == std::string_view::npos ? name : name.substr(separator + 1);
}

void append_code_point(std::string& out, utf8proc_int32_t code_point) {
    // Four bytes hold the longest UTF-8 sequence. The encoder writes no terminator, so the
    // returned length decides how much is appended.
    utf8proc_uint8_t bytes[4];
    auto length = utf8proc_encode_char(code_point, bytes);
    out.append(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length));
}

// Calls `visit` for every code point; bytes that are not valid UTF-8 are skipped.
template <class Visit>
void for_each_code_point(std::string_view text, Visit visit) {
    auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
    auto remaining = static_cast<utf8proc_ssize_t>(text.size());
    while (remaining > 0) {
        utf8proc_int32_t code_point = 0;
        auto length = utf8proc_iterate(bytes, remaining, &code_point);
        // utf8proc_iterate reports a bad sequence as a negative length; without the step of one
        // byte the loop would run backwards instead of reaching the end.
        if (length <= 0)
            length = 1;  // a broken byte: skip it
        else
            visit(code_point);
        bytes += length;
        remaining -= length;
    }
}

// Composed form, so that an "ü" sent as "u" plus a combining mark stays a letter.
std::string composed(std::string_view text) {
    std::string valid;
    for_each_code_point(text, [&](utf8proc_int32_t cp) {
        // utf8proc_NFC reads up to the first zero byte, so a zero left inside the name would cut
        // off everything after it.
        if (cp != 0)
            append_code_point(valid, cp);
    });
    // utf8proc allocates the result with malloc, hence std::free as the deleter. On failure it
    // returns null, and the uncomposed but valid text is used instead.
    std::unique_ptr<utf8proc_uint8_t, decltype(&std::free)> nfc(
        utf8proc_NFC(reinterpret_cast<const utf8proc_uint8_t*>(valid.c_str())), &std::free);
    return nfc ? std::string(reinterpret_cast<const char*>(nfc.get())) : valid;
}

// Combining marks are in none of these categories, so composition has to happen first: "u" plus a
// separate umlaut mark would otherwise shrink to "u". Slashes are dropped too, so the name cannot
// add a folder level.
bool is_kept(utf8proc_int32_t cp) {
    if (cp == '_' || cp == '-' || cp == '.')
        return true;
    switch (utf8proc_category(cp)) {
        case UTF8PROC_CATEGORY_LU:
        case UTF8PROC_CATEGORY_LL:
        case UTF8PROC_CATEGORY_LT:
        case UTF8PROC_CATEGORY_LM:
        case UTF8PROC_CATEGORY_LO:
        case UTF8PROC_CATEGORY_ND:
        case UTF8PROC_CATEGORY_NL:
        case UTF8PROC_CATEGORY_NO:
            return true;
        default:
            return false;
    }
}

// Trimming comes before spaces turn into underscores, or outer spaces would survive as "_". " mein
// foto (1).jpg " becomes "mein_foto_1.jpg": the brackets are dropped, the inner spaces replaced.
std::string cleaned_name(std::string_view uploaded) {
    std::string name = core::trim(composed(last_path_component(uploaded)));
    std::string cleaned;
    for_each_code_point(name, [&](utf8proc_int32_t cp) {
        if (cp == ' ')
            cp = '_';
        if (is_kept(cp))
            append_code_point(cleaned, cp);
    });
    return cleaned;
}

struct NameParts {
    std::string stem;
    std::string extension;  // with its dot, or empty
};

// Splits at the last dot, so "a.tar.gz" gives "a.tar" and ".gz". For ".jpg" the stem is empty,
// which all_of also counts as only dots, and the name becomes "foto.jpg".
NameParts split_extension(const std::string& name) {
    auto dot = name.rfind('.');
    NameParts parts{name, ""};
    if (dot != std::string::npos)
        parts = {name.substr(0, dot), name.substr(dot)};
    // Nothing left of the stem (".jpg", "..", "???"): a fixed stem keeps the name meaningful.
    bool only_dots =
        std::all_of(parts.stem.begin(), parts.stem.end(), [](char c) { return c == '.'; });
    if (only_dots)
        parts.stem = FALLBACK_STEM;
    return parts;
}

// prefix + stem + suffix + extension, the stem (and, for an absurd extension, the extension)
// cut so that the whole stays within the limit and the stem keeps at least one character.
std::string fitted_path(const std::string& prefix, const NameParts& parts,
                        const std::string& suffix) {
    std::size_t fixed = detail::utf8_length(prefix) + detail::utf8_length(suffix);
    // One character is reserved for the stem. The subtraction is unsigned, so the fixed part must
    // stay below the limit: with ids of up to 20 characters the prefix takes at most 51 and the
    // suffix 8.
    std::size_t extension_room = PHOTO_PATH_LENGTH - fixed - 1;
    std::string extension = detail::utf8_prefix(parts.extension, extension_room);
    // For class 12 and student 345 the prefix "students/12/345-" has 16 characters; with a suffix
    // of 8 and ".jpg" the stem may keep 100 - 24 - 4 = 72.
    std::size_t stem_room = PHOTO_PATH_LENGTH - fixed - detail::utf8_length(extension);
    return prefix + detail::utf8_prefix(parts.stem, stem_room) + suffix + extension;
}

}  // namespace

std::string student_photo_candidate(const Student& student, std::string_view uploaded_file_name,
                                    int attempt) {
    std::string folder = student.school_class_id ? std::to_string(*student.school_class_id)
                                                 : std::string("unassigned");
    // Students not saved yet share the owner "new", so equal file names in one class folder are
    // told apart only by the suffix.
    std::string owner = student.id != 0 ? std::to_string(student.id) : std::string("new");
    std::string prefix = "students/" + folder + "/" + owner + "-";
    NameParts parts = split_extension(cleaned_name(uploaded_file_name));
    std::string suffix = attempt == 0 ? "" : "_" + core::random_alphanumeric(SUFFIX_LENGTH);
    return fitted_path(prefix, parts, suffix);
}

std::string student_photo_path(const Student& student, std::string_view uploaded_file_name,
                               const std::filesystem::path& media_root) {
    int attempt = 0;
    std::string path = student_photo_candidate(student, uploaded_file_name, attempt);
    // The counter rises before the call, so the first retry already passes 1 and gets a random
    // suffix; passing 0 again would return the same taken name forever.
    while (std::filesystem::exists(media_root / path))
        path = student_photo_candidate(student, uploaded_file_name, ++attempt);
    return path;
}

}  // namespace pennrix::records
