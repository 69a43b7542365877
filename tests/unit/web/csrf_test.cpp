/*
 * Checks the chain from secret to verdict: the secret lies in the cookie, a freshly masked copy of
 * it travels as the token in a form field or a header, and check_csrf compares the two and looks
 * at the method, Origin and Referer. The table test builds a new request for each row and expects
 * one verdict. The text of the cookie itself is checked last.
 */
#include "web/csrf.h"

#include <gtest/gtest.h>

namespace pennrix::web {
namespace {

TEST(CsrfToken, MasksTheSecretDifferentlyEachTime) {
    std::string secret = new_csrf_secret();
    ASSERT_TRUE(is_valid_csrf_secret(secret));
    std::string first = mask_csrf_secret(secret);
    std::string second = mask_csrf_secret(secret);
    EXPECT_NE(first, second);
    EXPECT_EQ(first.size(), 64u);
    EXPECT_EQ(unmask_csrf_token(first), secret);
    EXPECT_EQ(unmask_csrf_token(second), secret);
    EXPECT_FALSE(unmask_csrf_token(secret));  // the bare secret is not a token
    // A token of 63 characters is refused, and so is one of 64 with a character that is not
    // allowed.
    EXPECT_FALSE(unmask_csrf_token(first.substr(1)));
    EXPECT_FALSE(unmask_csrf_token(first.substr(0, 63) + "!"));
}

struct CsrfCase {
    std::string name;
    std::string method;
    bool with_cookie;
    std::string field_token;   // "good", "other" or "" (absent)
    std::string header_token;  // same
    std::string origin;        // header value or "" for none
    std::string referer;
    bool secure;
    CsrfVerdict expected;
};

TEST(CsrfCheck, NeedsCookieTokenAndAcceptableOrigin) {
    const std::string secret = new_csrf_secret();
    const std::string other = new_csrf_secret();
    // The rows also fix which verdict comes first: without a cookie it is MissingCookie even when
    // a token is sent, and a foreign Origin is refused although the token is good. GET and HEAD
    // pass with neither cookie nor token.
    const CsrfCase cases[] = {
        {"get passes", "GET", false, "", "", "", "", false, CsrfVerdict::Accepted},
        {"head passes", "HEAD", false, "", "", "http://evil.com", "", false, CsrfVerdict::Accepted},
        {"post without anything", "POST", false, "", "", "", "", false, CsrfVerdict::MissingCookie},
        {"post without token", "POST", true, "", "", "", "", false, CsrfVerdict::BadToken},
        {"post with field", "POST", true, "good", "", "", "", false, CsrfVerdict::Accepted},
        {"post with header", "POST", true, "", "good", "", "", false, CsrfVerdict::Accepted},
        {"token of another secret", "POST", true, "other", "", "", "", false,
         CsrfVerdict::BadToken},
        {"token without cookie", "POST", false, "good", "", "", "", false,
         CsrfVerdict::MissingCookie},
        {"delete needs it too", "DELETE", true, "", "", "", "", false, CsrfVerdict::BadToken},
        {"own origin", "POST", true, "good", "", "http://localhost:8765", "", false,
         CsrfVerdict::Accepted},
        {"foreign origin", "POST", true, "good", "", "http://evil.com", "", false,
         CsrfVerdict::ForeignOrigin},
        {"secure without origin or referer", "POST", true, "good", "", "", "", true,
         CsrfVerdict::BadReferer},
        {"secure with own referer", "POST", true, "good", "", "", "https://localhost:8765/x/", true,
         CsrfVerdict::Accepted},
        {"secure with origin needs no referer", "POST", true, "good", "", "https://localhost:8765",
         "", true, CsrfVerdict::Accepted},
    };
    for (const auto& c : cases) {
        config::Settings settings;
        // Secure rows set demo_mode here and X-Forwarded-Proto below. With both set, a good token
        // without Origin and Referer gives BadReferer, while the same request passes in the plain
        // row.
        settings.demo_mode = c.secure;
        Request request;
        request.method = c.method;
        request.headers.set("Host", "localhost:8765");
        if (c.secure)
            request.headers.set("X-Forwarded-Proto", "https");
        if (c.with_cookie)
            request.cookies["csrftoken"] = secret;
        // "good" masks the secret that the cookie holds; other texts mask a second valid secret,
        // so the token is well formed but does not match.
        auto token_for = [&](const std::string& which) {
            return mask_csrf_secret(which == "good" ? secret : other);
        };
        // An empty text adds no field, so the rows test absent tokens and not empty ones.
        if (!c.field_token.empty())
            request.form.add("csrf_token", token_for(c.field_token));
        if (!c.header_token.empty())
            request.headers.set("X-CSRF-Token", token_for(c.header_token));
        if (!c.origin.empty())
            request.headers.set("Origin", c.origin);
        if (!c.referer.empty())
            request.headers.set("Referer", c.referer);
        EXPECT_EQ(check_csrf(request, settings), c.expected) << c.name;
    }
}

TEST(CsrfCookie, IsHttpOnlyAndSecurePerSettings) {
    config::Settings settings;
    // The whole text is compared, attribute order included. Max-Age is 364 days in seconds: 364 *
    // 86400 = 31449600.
    EXPECT_EQ(csrf_cookie("abc", settings).header_value(),
              "csrftoken=abc; Path=/; Max-Age=31449600; HttpOnly; SameSite=Lax");
    settings.csrf_cookie_secure = true;
    EXPECT_NE(csrf_cookie("abc", settings).header_value().find("; Secure"), std::string::npos);
}

}  // namespace
}  // namespace pennrix::web
