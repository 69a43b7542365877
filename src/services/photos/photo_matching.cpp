/*
 * Finds the student a photo belongs to by reducing the file name and the student's names and
 * external id to the same plain form and comparing them. The folder and extension are removed
 * first, then the stem is checked against the keys of each student in turn. The search goes on
 * after the first hit, because a second candidate makes the result ambiguous.
 */
#include "services/photos/photo_matching.h"

#include <utf8proc.h>

namespace pennrix::services {

namespace {

// A key this short inside a longer name ("eva" in "evangelista") says too little.
constexpr std::size_t MIN_CONTAINED_KEY_LENGTH = 5;

void append_kept(std::string& out, utf8proc_int32_t code_point) {
    utf8proc_int32_t decomposed[32];
    utf8proc_int32_t last_boundclass = 0;
    const auto options =
        static_cast<utf8proc_option_t>(UTF8PROC_COMPAT | UTF8PROC_DECOMPOSE | UTF8PROC_STRIPMARK);
    // One code point can become several, such as a ligature "fi" giving "f" and "i". The returned
    // count can exceed the buffer or be negative on an error, so the loop checks both bounds.
    const utf8proc_ssize_t count =
        utf8proc_decompose_char(code_point, decomposed, 32, options, &last_boundclass);
    for (utf8proc_ssize_t i = 0; i < count && i < 32; ++i) {
        const utf8proc_int32_t lower = utf8proc_tolower(decomposed[i]);
        if ((lower >= 'a' && lower <= 'z') || (lower >= '0' && lower <= '9'))
            out += static_cast<char>(lower);
    }
}

std::string_view file_stem(std::string_view filename) {
    const std::size_t separator = filename.find_last_of("/\\");
    if (separator != std::string_view::npos)
        filename.remove_prefix(separator + 1);
    // Only the last extension goes: "mia.muster.jpg" gives "mia.muster". A name whose only dot
    // comes first, such as ".jpg", is kept whole.
    const std::size_t dot = filename.rfind('.');
    if (dot == std::string_view::npos || dot == 0)
        return filename;
    return filename.substr(0, dot);
}

bool is_candidate(const std::string& stem, const std::set<std::string>& keys) {
    for (const auto& key : keys) {
        // An exact match counts at any length, so a short external id like "417" matches "417.jpg"
        // but not "img417.jpg".
        if (stem == key)
            return true;
        if (key.size() >= MIN_CONTAINED_KEY_LENGTH && stem.find(key) != std::string::npos)
            return true;
    }
    return false;
}

}  // namespace

std::string normalize_match_key(std::string_view text) {
    std::string key;
    auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
    auto remaining = static_cast<utf8proc_ssize_t>(text.size());
    while (remaining > 0) {
        utf8proc_int32_t code_point = 0;
        utf8proc_ssize_t length = utf8proc_iterate(bytes, remaining, &code_point);
        // A zero or negative length would stall the loop or move it backwards, so one byte is
        // skipped instead.
        if (length <= 0) {
            length = 1;  // not UTF-8: skip the byte
        } else {
            append_kept(key, code_point);
        }
        bytes += length;
        remaining -= length;
    }
    return key;
}

std::set<std::string> student_photo_match_keys(const records::Student& student) {
    std::set<std::string> keys;
    for (const auto& text : {student.first_name + student.last_name,
                             student.last_name + student.first_name, student.external_id}) {
        std::string key = normalize_match_key(text);
        // An empty key must stay out of the set, which also merges equal keys, as when first and
        // last name are the same.
        if (!key.empty())
            keys.insert(std::move(key));
    }
    return keys;
}

PhotoMatch match_photo_to_student(std::string_view filename,
                                  const std::vector<records::Student>& students) {
    // The stem is cut before normalising, because normalising removes the dots and slashes that
    // the cut relies on.
    const std::string stem = normalize_match_key(file_stem(filename));
    if (stem.empty())
        return {PhotoMatchKind::Empty, nullptr};
    PhotoMatch match;
    for (const auto& student : students) {
        if (!is_candidate(stem, student_photo_match_keys(student)))
            continue;
        if (match.student != nullptr)
            return {PhotoMatchKind::Ambiguous, nullptr};
        // The pointer refers to an element of the caller's vector and is valid only while that
        // vector lives and is not reallocated.
        match = {PhotoMatchKind::Matched, &student};
    }
    return match;
}

}  // namespace pennrix::services
