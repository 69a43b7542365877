/*
 * Builds the escaped parts of URLs. build_query() passes each name and value through
 * percent_encode() with "/" escaped too, so an "&" or "=" inside a value cannot be taken for a
 * separator.
 */
#include "web/url.h"

namespace pennrix::web {

namespace {

bool is_unreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

}  // namespace

std::string percent_encode(std::string_view text, bool keep_slash) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        // Without the cast, a char above 0x7F could be negative and index outside HEX. Bytes are
        // escaped singly: "ü" is C3 BC in UTF-8 and becomes "%C3%BC".
        auto c = static_cast<unsigned char>(ch);
        if (is_unreserved(c) || (keep_slash && c == '/')) {
            out += ch;
            continue;
        }
        out += '%';
        out += HEX[c >> 4];
        out += HEX[c & 0x0F];
    }
    return out;
}

std::string build_query(const UrlArgs& query) {
    std::string out;
    for (const auto& [name, value] : query) {
        if (!out.empty())
            out += '&';
        out += percent_encode(name);
        out += '=';
        out += percent_encode(value.text);
    }
    return out;
}

}  // namespace pennrix::web
