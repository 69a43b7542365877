/*
 * Runs static_prefix and media_prefix over one table of settings and compares both results for
 * each row. A script name in front of a configured URL is dropped, and other URLs keep their text.
 */
#include <gtest/gtest.h>

#include "web/stages.h"

namespace pennrix::web {
namespace {

TEST(PathPrefixes, StaticAndMediaPrefixesLeaveOutTheScriptName) {
    struct Case {
        std::optional<std::string> script_name;
        std::string static_url;
        std::string media_url;
        std::string static_prefix;
        std::string media_prefix;
    };
    // The script name is cut only as a whole path segment: "/app/static/" gives "/static/", while
    // "/application/static/" stays whole. A local static prefix gains a leading slash if it lacks
    // one, a local media prefix loses all of its leading slashes.
    const Case cases[] = {
        {std::nullopt, "/static/", "/media/", "/static/", "media/"},
        {"/app", "/app/static/", "/app/media/", "/static/", "media/"},
        {"/app", "/static/", "/media/", "/static/", "media/"},
        {"/app", "/application/static/", "/application/media/", "/application/static/",
         "application/media/"},
        {std::nullopt, "static/", "media/", "/static/", "media/"},
        {std::nullopt, "/", "//media//", "/", "media//"},
        {std::nullopt, "https://cdn.example.org/s/", "https://cdn.example.org/m/",
         "https://cdn.example.org/s/", "https://cdn.example.org/m/"},
    };
    for (const auto& c : cases) {
        config::Settings settings;
        settings.script_name = c.script_name;
        settings.static_url = c.static_url;
        settings.media_url = c.media_url;
        EXPECT_EQ(static_prefix(settings), c.static_prefix) << c.static_url;
        EXPECT_EQ(media_prefix(settings), c.media_prefix) << c.media_url;
    }
}

}  // namespace
}  // namespace pennrix::web
