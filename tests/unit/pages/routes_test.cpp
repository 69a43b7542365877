/*
 * Builds the route table with build_routes and checks that url_for and match fit together. For
 * each route, sample_params supplies one value per parameter, a URL is built from them, and
 * matching that URL must lead back to the same route and the same values. A second test covers the
 * settings under which the media route exists.
 */
#include <gtest/gtest.h>

#include "pages/shell.h"
#include "web/router.h"

namespace pennrix::pages {
namespace {

// A value of each parameter kind that its pattern admits.
web::UrlArgs sample_params(const web::Route& route) {
    web::UrlArgs params;
    for (const auto& piece : route.pieces()) {
        if (!piece.is_param)
            continue;
        // A new parameter kind needs its own case here; without one the parameter is silently left
        // out of the list.
        switch (piece.type) {
            case web::ParamType::Int:
                // Digits only, which is how the test below tells integers from texts; the other
                // two samples contain letters.
                params.emplace_back(piece.text, 4711);
                break;
            case web::ParamType::Slug:
                params.emplace_back(piece.text, "noten-liste_1");
                break;
            case web::ParamType::Path:
                params.emplace_back(piece.text, "students/4/12-mia.jpg");
                break;
        }
    }
    return params;
}

TEST(RouteTable, EveryGeneratedUrlMatchesItsOwnRoute) {
    for (std::optional<std::string> prefix :
         {std::optional<std::string>(), std::optional<std::string>("/app")}) {
        config::Settings settings;
        // Needed for the media route, which would otherwise be missing from the table.
        settings.local_mode = true;
        settings.script_name = prefix;
        settings.media_url = prefix.value_or("") + "/media/";
        web::Router router = build_routes(settings);
        ASSERT_TRUE(router.contains("dashboard"));
        ASSERT_TRUE(router.contains("pwa_manifest"));
        ASSERT_TRUE(router.contains("media"));
        for (const auto& route : router.routes()) {
            auto params = sample_params(route);
            // The additional pair ends up in the query, and its space has to be encoded. The query
            // is cut off again below, before matching.
            std::string url = router.url_for(route.name(), params, {{"fach", "1 2"}});
            ASSERT_TRUE(url.starts_with(prefix.value_or("") + "/")) << url;
            // match() works on paths without the prefix, so it is removed first: "/app/x" becomes
            // "/x".
            std::string path = url.substr(prefix.value_or("").size());
            path = path.substr(0, path.find('?'));
            auto match = router.match(path);
            ASSERT_TRUE(match) << route.name() << " " << path;
            // Fails when another route catches the path first.
            EXPECT_EQ(match->route->name(), route.name()) << path;
            for (const auto& [name, value] : params) {
                bool is_int = std::all_of(value.text.begin(), value.text.end(), ::isdigit);
                if (is_int) {
                    EXPECT_EQ(std::to_string(match->params.get_int(name)), value.text);
                } else {
                    EXPECT_EQ(match->params.get_text(name), value.text);
                }
            }
        }
    }
}

TEST(RouteTable, MediaRouteOnlyInLocalOrDebugMode) {
    config::Settings settings;
    settings.media_url = "/media/";
    EXPECT_FALSE(build_routes(settings).contains("media"));
    settings.debug = true;
    EXPECT_TRUE(build_routes(settings).contains("media"));
    settings.debug = false;
    settings.local_mode = true;
    auto router = build_routes(settings);
    EXPECT_EQ(router.match("/media/a/b.jpg")->route->name(), "media");
    // Shares the letters of "/media" but not the slash after them, so the media route must not
    // take it.
    EXPECT_FALSE(router.match("/mediathek/a.jpg"));
}

}  // namespace
}  // namespace pennrix::pages
