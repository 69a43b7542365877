#include "core/text.h"

#include <charconv>

#include <utf8proc.h>

#include <cctype>

namespace pennrix::core {

namespace {
bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}
}  // namespace

std::string trim(std::string_view text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && is_space(text[begin]))
        ++begin;
    while (end > begin && is_space(text[end - 1]))
        --end;
    return std::string(text.substr(begin, end - begin));
}

std::string ascii_lower(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return result;
}

// Empty pieces are kept: "a,,b" gives "a", "" and "b", and empty text gives one empty piece. For
// the last piece `end` is npos, and substr clamps the huge length to the rest.
std::vector<std::string> split(std::string_view text, char separator) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (true) {
        auto end = text.find(separator, start);
        pieces.emplace_back(text.substr(start, end - start));
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    return pieces;
}

bool starts_with(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

std::string quoted(std::string_view text, char quote) {
    std::string result(1, quote);
    for (char c : text) {
        result += c;
        if (c == quote)
            result += quote;
    }
    return result + quote;
}

std::string double_quoted(std::string_view text) {
    return quoted(text, '"');
}

void append_whole_number(std::string& out, std::int64_t value) {
    char digits[24];
    out.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

std::string first_characters(std::string_view text, std::size_t count) {
    std::size_t seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // Bytes of the form 10xxxxxx continue a code point and are not counted. For "äb" and count
        // 1, the cut comes at "b", index 2, so "ä" keeps both its bytes.
        if ((byte & 0xC0) != 0x80 && seen++ == count)
            return std::string(text.substr(0, i));
    }
    return std::string(text);
}

std::string unicode_lower(std::string_view text) {
    std::string lower;
    lower.reserve(text.size());
    auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
    auto remaining = static_cast<utf8proc_ssize_t>(text.size());
    while (remaining > 0) {
        utf8proc_int32_t code_point = 0;
        utf8proc_ssize_t length = utf8proc_iterate(bytes, remaining, &code_point);
        // A byte that does not start valid UTF-8 is copied as it is, and decoding resumes at the
        // next one, so the loop always advances.
        if (length <= 0) {
            lower.push_back(static_cast<char>(*bytes));
            ++bytes;
            --remaining;
            continue;
        }
        utf8proc_uint8_t encoded[4];
        utf8proc_ssize_t written = utf8proc_encode_char(utf8proc_tolower(code_point), encoded);
        lower.append(reinterpret_cast<const char*>(encoded), static_cast<std::size_t>(written));
        bytes += length;
        remaining -= length;
    }
    return lower;
}

std::string escape_control_characters(std::string_view text) {
    static constexpr char HEX[] = "0123456789abcdef";
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        // Where char is signed, bytes from 0x80 up would be negative and fail the test below; as
        // unsigned they pass, so "ä" stays readable. A newline becomes the four characters \x0a.
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7f) {
            escaped += c;
            continue;
        }
        escaped += "\\x";
        escaped += HEX[byte >> 4];
        escaped += HEX[byte & 0xf];
    }
    return escaped;
}

}  // namespace pennrix::core
