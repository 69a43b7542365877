#include "web/request_security.h"

#include <gtest/gtest.h>

namespace pennrix::web {
namespace {

TEST(AllowedHosts, FollowsTheHostRule) {
    const std::vector<std::string> defaults = {"localhost", "127.0.0.1"};
    const std::vector<std::string> domain = {".example.org"};
    const std::vector<std::string> any = {"*"};
    const std::vector<std::string> none;
    struct Case {
        std::string host;
        // Points at one of the four lists above, so a row shares a list instead of copying it.
        const std::vector<std::string>* allowed;
        bool debug;
        bool admitted;
    };
    // Host comparison ignores case and a trailing dot. An entry with a leading dot admits the bare
    // domain and its subdomains at any depth, but the match must begin at a dot, so
    // "badexample.org" fails. Even "*" wants a well-formed host name, which rules out "" and "bad
    // host". With an empty list, debug mode admits loopback names only.
    const Case cases[] = {
        {"localhost", &defaults, false, true},
        {"LOCALHOST", &defaults, false, true},
        {"localhost.", &defaults, false, true},
        {"127.0.0.1", &defaults, false, true},
        {"evil.com", &defaults, false, false},
        {"sub.localhost", &defaults, false, false},
        {"", &defaults, false, false},
        {"example.org", &domain, false, true},
        {"demo.example.org", &domain, false, true},
        {"a.b.example.org", &domain, false, true},
        {"badexample.org", &domain, false, false},
        {"example.org.evil.com", &domain, false, false},
        {"anything.test", &any, false, true},
        {"", &any, false, false},
        {"bad host", &any, false, false},
        {"evil.com/x", &any, false, false},
        {"localhost", &none, false, false},
        {"localhost", &none, true, true},
        {"app.localhost", &none, true, true},
        {"127.0.0.1", &none, true, true},
        {"[::1]", &none, true, true},
        {"example.org", &none, true, false},
        {"example.org", &defaults, true, false},  // a configured list holds in debug mode too
    };
    for (const auto& c : cases) {
        EXPECT_EQ(is_host_allowed(c.host, *c.allowed, c.debug), c.admitted)
            << "host '" << c.host << "' debug " << c.debug;
    }
}

TEST(AllowedHosts, HostHeadersLoseOnlyAWellFormedPort) {
    struct Case {
        std::string header;
        std::string host;  // "" when the header names no host
    };
    // A port that is not a number makes the whole header invalid: "localhost:abc" gives "", not
    // "localhost". IPv6 addresses keep their brackets, so the colons inside them are not taken for
    // a port. Letter case is kept here because is_host_allowed ignores it later.
    const Case cases[] = {
        {"localhost:8765", "localhost"},
        {"LOCALHOST:8765", "LOCALHOST"},
        {"127.0.0.1", "127.0.0.1"},
        {"[::1]:8765", "[::1]"},
        {"[::1]", "[::1]"},
        {"localhost:abc", ""},
        {"localhost:", ""},
        {"[::1]x", ""},
        {"[::1]:", ""},
    };
    for (const auto& c : cases) {
        Request request;
        request.headers.set("Host", c.header);
        EXPECT_EQ(request.host_without_port(), c.host) << c.header;
    }
}

// Builds a POST request for the given Host. An empty forwarded_proto leaves the header out
// altogether, so a missing header and the value "http" can be tested apart.
Request request_with(std::string host, std::string forwarded_proto = "") {
    Request request;
    request.method = "POST";
    request.headers.set("Host", std::move(host));
    if (!forwarded_proto.empty())
        request.headers.set("X-Forwarded-Proto", forwarded_proto);
    return request;
}

TEST(AmbiguousHeaders, ExactlyOneHostAndAtMostOneNonEmptyOrigin) {
    struct Case {
        std::vector<std::pair<std::string, std::string>> headers;
        bool ambiguous;
    };
    const std::vector<Case> cases{
        {{{"Host", "localhost"}}, false},
        {{{"Host", "localhost"}, {"Origin", "http://localhost"}}, false},
        {{}, true},
        {{{"Host", "localhost"}, {"host", "evil.example.com"}}, true},
        {{{"Host", "localhost"}, {"Origin", ""}}, true},
        {{{"Host", "localhost"}, {"Origin", "  "}}, true},
        {{{"Host", "localhost"}, {"Origin", "http://localhost"}, {"Origin", "http://x"}}, true},
    };
    for (const Case& c : cases) {
        Request request;
        for (const auto& [name, value] : c.headers)
            request.headers.add(name, value);
        EXPECT_EQ(has_ambiguous_headers(request), c.ambiguous)
            << (c.headers.empty() ? "" : c.headers.back().first + ": " + c.headers.back().second);
    }
}

TEST(SecureRequests, HonourTheForwardedProtocolOnlyInDemoMode) {
    config::Settings local;
    local.local_mode = true;
    // Copied from local before the flag is set, so the two settings differ in demo_mode alone and
    // a different result can only come from it.
    config::Settings demo = local;
    demo.demo_mode = true;
    EXPECT_FALSE(is_secure_request(request_with("x", "https"), local));
    EXPECT_TRUE(is_secure_request(request_with("x", "https"), demo));
    EXPECT_FALSE(is_secure_request(request_with("x", "http"), demo));
    EXPECT_FALSE(is_secure_request(request_with("x"), demo));
    // The host is lowered to small letters, and a port, as in the local case below, stays part of
    // the origin.
    EXPECT_EQ(own_origin(request_with("Demo.Example.org", "https"), demo),
              "https://demo.example.org");
    EXPECT_EQ(own_origin(request_with("localhost:8765", "https"), local), "http://localhost:8765");
}

TEST(OriginChecks, AcceptOwnAndTrustedOriginsOnly) {
    config::Settings settings;
    settings.demo_mode = true;
    settings.csrf_trusted_origins = {"https://proxy.example.org"};
    Request plain = request_with("localhost:8765");
    Request secure = request_with("demo.example.org", "https");
    struct Case {
        const Request* request;
        std::string origin;
        bool accepted;
    };
    const Case cases[] = {
        {&plain, "http://localhost:8765", true},     {&plain, "http://LOCALHOST:8765", true},
        {&plain, "http://localhost:9999", false},    {&plain, "https://localhost:8765", false},
        {&plain, "http://evil.com", false},          {&plain, "null", false},
        {&plain, "https://proxy.example.org", true}, {&secure, "https://demo.example.org", true},
        {&secure, "http://demo.example.org", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(is_origin_allowed(c.origin, *c.request, settings), c.accepted) << c.origin;
    }
}

TEST(OriginChecks, RefererOfSecureRequestsMustBeHttpsAndKnown) {
    config::Settings settings;
    settings.demo_mode = true;
    settings.csrf_trusted_origins = {"https://proxy.example.org"};
    Request secure = request_with("demo.example.org", "https");
    struct Case {
        std::string referer;
        bool accepted;
    };
    // Only the origin part of the referer counts, so a path may follow or be absent. The host is
    // compared whole: "demo.example.org.evil.com" merely begins with the right name and the
    // evil.com address merely carries it in its query, so both fail. An empty referer is refused
    // as well.
    const Case cases[] = {
        {"https://demo.example.org/klassen/3/", true},
        {"https://demo.example.org", true},
        {"http://demo.example.org/klassen/3/", false},
        {"https://demo.example.org.evil.com/", false},
        {"https://evil.com/?https://demo.example.org/", false},
        {"https://proxy.example.org/app/", true},
        {"not a url", false},
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(is_referer_allowed(c.referer, secure, settings), c.accepted) << c.referer;
    }
}

}  // namespace
}  // namespace pennrix::web
