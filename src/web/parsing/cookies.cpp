/*
 * Turns a Cookie header into a map in one pass: cut at the next semicolon, trim, split at the
 * first equals sign, then check the name and decode the value. A piece that fails a check is
 * dropped and the loop goes on with the next one, so the parser has no error result.
 */
#include "web/parsing/cookies.h"

#include <algorithm>
#include <optional>

namespace pennrix::web {

namespace {

std::string_view trim_blanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

bool is_control(char c) {
    // Through unsigned char, bytes from 0x80 up are not negative and so do not count as control
    // characters.
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
}

bool is_token(std::string_view name) {
    constexpr std::string_view SEPARATORS = "()<>@,;:\\\"/[]?={} \t";
    return !name.empty() && std::none_of(name.begin(), name.end(), [&](char c) {
        return is_control(c) || SEPARATORS.find(c) != std::string_view::npos;
    });
}

std::optional<std::string> cookie_value(std::string_view raw) {
    std::string value;
    if (raw.size() >= 2 && raw.front() == '"' && raw.back() == '"') {
        raw = raw.substr(1, raw.size() - 2);
        for (std::size_t i = 0; i < raw.size(); ++i) {
            // A backslash that is the last character has nothing to escape and is kept as it is.
            if (raw[i] == '\\' && i + 1 < raw.size())
                ++i;
            value += raw[i];
        }
    } else {
        value = raw;
    }
    // Checked after unescaping, so a backslash in front of a control character does not let it
    // through.
    if (std::any_of(value.begin(), value.end(), is_control))
        return std::nullopt;
    return value;
}

}  // namespace

std::map<std::string, std::string> parse_cookie_header(std::string_view header) {
    std::map<std::string, std::string> cookies;
    while (!header.empty()) {
        const std::size_t end = std::min(header.find(';'), header.size());
        const std::string_view piece = trim_blanks(header.substr(0, end));
        // The last piece has no semicolon: for "a=1" end is 3, and the minimum removes 3
        // characters instead of 4.
        header.remove_prefix(std::min(end + 1, header.size()));
        // The first equals sign splits, so "a=b=c" gives the name a and the value b=c.
        const std::size_t equals = piece.find('=');
        if (equals == std::string_view::npos)
            continue;
        const std::string_view name = trim_blanks(piece.substr(0, equals));
        if (!is_token(name))
            continue;
        std::optional<std::string> value = cookie_value(trim_blanks(piece.substr(equals + 1)));
        if (!value)
            continue;
        // emplace leaves an existing key alone, which is what makes the first pair win.
        cookies.emplace(std::string(name), std::move(*value));
    }
    return cookies;
}

}  // namespace pennrix::web
