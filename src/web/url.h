// Percent-encoding of path pieces and query strings for the URLs that the program generates.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pennrix::web {

// A path parameter or query value as text; whole numbers convert without ceremony so that
// handlers can write {{"school_class_id", school_class.id}}.
struct UrlArg {
    std::string text;
    UrlArg(std::int64_t number) : text(std::to_string(number)) {}  // NOLINT
    UrlArg(int number) : text(std::to_string(number)) {}           // NOLINT
    UrlArg(std::string value) : text(std::move(value)) {}          // NOLINT
    UrlArg(std::string_view value) : text(value) {}                // NOLINT
    UrlArg(const char* value) : text(value) {}                     // NOLINT
};

using UrlArgs = std::vector<std::pair<std::string, UrlArg>>;

// Every byte except A-Z a-z 0-9 - . _ ~ (and "/" when keep_slash) as %XX.
std::string percent_encode(std::string_view text, bool keep_slash = false);
// "a=1&b=x%20y" from ordered pairs; empty for no pairs.
std::string build_query(const UrlArgs& query);

}  // namespace pennrix::web
