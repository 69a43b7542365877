/*
 * Tests the router in both directions: paths are matched to routes with typed parameters, and URLs
 * are built from route names and values. sample_router supplies one table for the matching and
 * building tests, so both directions are held to the same patterns. The remaining tests cover
 * route definitions that add refuses and the percent encoding of paths and queries.
 */
#include "web/router.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace pennrix::web {
namespace {

Response ok(RequestContext&) {
    return Response::text("ok");
}

// The prefix belongs to the router and not to the patterns, so the same table builds "/" without
// it and "/app/" with it.
Router sample_router(std::optional<std::string> prefix = std::nullopt) {
    Router router(std::move(prefix));
    router.add("dashboard", "/", MethodRule::Any, ok);
    router.add("school_class_detail", "/klassen/<int:school_class_id>/",
               MethodRule::GetShowsPostActs, ok);
    router.add("class_conference_pdf", "/klassen/<int:school_class_id>/konferenz.pdf",
               MethodRule::Any, ok);
    router.add("export_report_pdf", "/reports/<slug:report_key>.pdf", MethodRule::Any, ok);
    router.add("export_data_zip", "/reports/export.zip", MethodRule::Any, ok);
    router.add("update_check", "/updates/pruefen/", MethodRule::PostOnly, ok);
    router.add("media", "/media/<path:file_path>", MethodRule::Any, ok);
    return router;
}

TEST(Router, MatchesWholePathsWithTypedParameters) {
    Router router = sample_router();
    struct Case {
        std::string path;
        std::string route;  // "" for no match
    };
    // A path must match from its first to its last character, closing slash included. An int takes
    // digits only, leading zeros allowed, and a number above the signed 64-bit maximum is no match
    // rather than an overflow. A slug needs at least one character and refuses "ü", while a path
    // parameter may be empty and may contain slashes.
    const Case cases[] = {
        {"/", "dashboard"},
        {"/klassen/3/", "school_class_detail"},
        {"/klassen/007/", "school_class_detail"},
        {"/klassen/3", ""},
        {"/klassen/abc/", ""},
        {"/klassen/-3/", ""},
        {"/klassen/3/extra/", ""},
        {"/klassen/9223372036854775807/", "school_class_detail"},
        {"/klassen/9223372036854775808/", ""},  // does not fit in 64 bits
        {"/klassen/3/konferenz.pdf", "class_conference_pdf"},
        {"/reports/schueler-liste_2.pdf", "export_report_pdf"},
        {"/reports/schüler.pdf", ""},
        {"/reports/.pdf", ""},
        {"/reports/export.zip", "export_data_zip"},
        {"/media/", "media"},
        {"/media/students/4/12-mia.jpg", "media"},
        {"//", ""},
    };
    for (const auto& c : cases) {
        auto match = router.match(c.path);
        EXPECT_EQ(match ? match->route->name() : "", c.route) << c.path;
    }
}

TEST(Router, PassesTypedParameters) {
    Router router = sample_router();
    auto match = router.match("/klassen/0042/");
    ASSERT_TRUE(match);
    // The value is held as a number, so the leading zeros of "0042" are gone, and asking for it as
    // text throws instead of converting it.
    EXPECT_EQ(match->params.get_int("school_class_id"), 42);
    EXPECT_THROW(match->params.get_text("school_class_id"), std::out_of_range);
    match = router.match("/reports/jahres-bericht.pdf");
    ASSERT_TRUE(match);
    EXPECT_EQ(match->params.get_text("report_key"), "jahres-bericht");
    match = router.match("/media/students/4/a b.jpg");
    ASSERT_TRUE(match);
    EXPECT_EQ(match->params.get_text("file_path"), "students/4/a b.jpg");
}

TEST(Router, BuildsUrlsWithPrefixQueryAndEncoding) {
    Router plain = sample_router();
    Router prefixed = sample_router("/app");
    EXPECT_EQ(plain.url_for("dashboard"), "/");
    EXPECT_EQ(prefixed.url_for("dashboard"), "/app/");
    // The first list fills the pattern and the second becomes the query, in the order given. The
    // "&" inside the value turns into %26, as it would otherwise begin a new query pair.
    EXPECT_EQ(prefixed.url_for("school_class_detail", {{"school_class_id", 3}},
                               {{"fach", 12}, {"bereich", "Schularbeit & Test"}}),
              "/app/klassen/3/?fach=12&bereich=Schularbeit%20%26%20Test");
    // Slashes in a path parameter stay separators, while "ä" is encoded byte by byte from its
    // UTF-8 form, C3 A4.
    EXPECT_EQ(plain.url_for("media", {{"file_path", "students/4/ä b.jpg"}}),
              "/media/students/4/%C3%A4%20b.jpg");
    EXPECT_EQ(plain.url_for("dashboard", {}, {{"schuljahr", "1?x=2#y"}}),
              "/?schuljahr=1%3Fx%3D2%23y");
}

// url_for holds values to the same rules as match: -1 is not made of digits only, and "a/b" has a
// slash that a slug cannot contain. A missing parameter and one the pattern does not name are
// errors too, instead of being filled in or ignored.
TEST(Router, RefusesUrlsThatWouldNotMatchTheirRoute) {
    Router router = sample_router();
    EXPECT_THROW(router.url_for("nope"), std::invalid_argument);
    EXPECT_THROW(router.url_for("school_class_detail"), std::invalid_argument);
    EXPECT_THROW(router.url_for("school_class_detail", {{"school_class_id", "abc"}}),
                 std::invalid_argument);
    EXPECT_THROW(router.url_for("school_class_detail", {{"school_class_id", -1}}),
                 std::invalid_argument);
    EXPECT_THROW(router.url_for("export_report_pdf", {{"report_key", "a/b"}}),
                 std::invalid_argument);
    EXPECT_THROW(router.url_for("dashboard", {{"unused", 1}}), std::invalid_argument);
}

TEST(Router, RefusesMalformedTables) {
    Router router;
    // This add succeeds and takes the name "a", so the next one fails for its name although its
    // path is new.
    router.add("a", "/a/", MethodRule::Any, ok);
    EXPECT_THROW(router.add("a", "/b/", MethodRule::Any, ok), std::invalid_argument);
    // From here each pattern breaks one rule: it must start with a slash, use a known type and
    // close its bracket. Two parameters need text between them, since "123" could be split in more
    // than one way, and a path parameter must come last because it takes in slashes.
    EXPECT_THROW(router.add("c", "c/", MethodRule::Any, ok), std::invalid_argument);
    EXPECT_THROW(router.add("d", "/<float:x>/", MethodRule::Any, ok), std::invalid_argument);
    EXPECT_THROW(router.add("e", "/<int:x", MethodRule::Any, ok), std::invalid_argument);
    EXPECT_THROW(router.add("f", "/<int:x><int:y>/", MethodRule::Any, ok), std::invalid_argument);
    EXPECT_THROW(router.add("g", "/<path:x>/tail", MethodRule::Any, ok), std::invalid_argument);
}

TEST(UrlEncoding, KeepsOnlyUnreservedCharacters) {
    EXPECT_EQ(percent_encode("aZ09-._~"), "aZ09-._~");
    EXPECT_EQ(percent_encode("a/b c"), "a%2Fb%20c");
    // The flag leaves slashes alone, for values that span several path segments.
    EXPECT_EQ(percent_encode("a/b c", true), "a/b%20c");
    EXPECT_EQ(percent_encode("\r\n"), "%0D%0A");
    // "+" must be encoded because form decoding reads a bare one as a space. An empty value keeps
    // its equals sign.
    EXPECT_EQ(build_query({{"a b", "1+1"}, {"x", ""}}), "a%20b=1%2B1&x=");
}

}  // namespace
}  // namespace pennrix::web
