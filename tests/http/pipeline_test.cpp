// The request pipeline end to end: status codes, form token, hosts, headers, cookies, sessions.
#include <gtest/gtest.h>

#include <atomic>
#include <regex>

#include <nlohmann/json.hpp>

#include "core/errors.h"
#include "shell_server.h"
#include "support/test_files.h"
#include "web/context.h"
#include "web/flash.h"
#include "web/form.h"
#include "web/form_view.h"

namespace pennrix::test {
namespace {

using pennrix::testing::TempDir;
using pennrix::testing::write_file;
using web::MethodRule;
using web::RequestContext;

// Routes standing in for the program's pages: a form page that saves, a POST-only action and
// handlers that fail.
struct TestPages {
    // Atomic because a handler may count on a server thread while the test body reads the value.
    std::atomic<int> saves{0};
    std::atomic<int> actions{0};

    // `school_name` is required and limited to 20 characters, while `weight` may be left out.
    // Tests that want a successful save can therefore post the name alone.
    static web::Form settings_form() {
        web::Form form;
        form.add_text("school_name", "Schule", 20);
        form.add_decimal("weight", "Gewichtung", 5, 2).optional();
        return form;
    }

    void add_to(web::Router& router) {
        router.add(
            "test_form", "/testformular/", MethodRule::GetShowsPostActs,
            [this](RequestContext& context) {
                // A fresh form for each request, so values and errors bound for one request cannot
                // show up in the next.
                web::Form form = settings_form();
                if (context.request().method == "POST") {
                    form.bind(context.request());
                    // An invalid POST is not answered here. It falls through to the render below
                    // with the form still bound, which is how entered values and error texts reach
                    // the page.
                    if (form.is_valid()) {
                        ++saves;
                        // Two messages are queued in this order on purpose: the flash test checks
                        // that both arrive and that the success message stands first.
                        context.messages().success("Gespeichert: " + form.text("school_name"));
                        context.messages().info("Zweite Meldung");
                        return context.redirect("dashboard");
                    }
                }
                // Reached by a GET with an unbound form and by a POST that failed validation, so
                // both answer 200 with the same template.
                return context.render(
                    "grades/form.html",
                    {{"title", "Einstellungen"}, {"form", web::form_view(form, context)}});
            });
        router.add("test_action", "/testaktion/", MethodRule::PostOnly,
                   [this](RequestContext& context) {
                       ++actions;
                       return context.redirect("dashboard");
                   });
        // The exception text contains markup, so the debug test can tell escaped output from raw
        // output. The explicit return type is needed because the body never returns a value for
        // the compiler to deduce from.
        router.add("boom", "/boom/", MethodRule::Any, [](RequestContext&) -> web::Response {
            throw std::runtime_error("kaputt <script>");
        });
        // Gives two ways to a 404: a path whose id does not convert never reaches the handler, and
        // one that does convert gets the exception thrown here.
        router.add("missing", "/fehlt/<int:id>/", MethodRule::Any,
                   [](RequestContext&) -> web::Response { throw core::NotFound(); });
        // Renders the dashboard template with the update banner switched off, to compare with "/"
        // while an update is pending.
        router.add("quiet", "/leise/", MethodRule::Any, [](RequestContext& context) {
            return context.render("grades/dashboard.html",
                                  {{"title", "Leise"}, {"hide_update_banner", true}});
        });
    }
};

// GoogleTest builds a new fixture object for each test, so the counters start at zero and the
// folder is fresh each time.
class PipelineTest : public ::testing::Test {
  protected:
    // The route handlers keep a pointer to `m_pages`, so the server must not outlive the fixture.
    // Tests hold it in a local variable, which is destroyed before the fixture's members are.
    std::unique_ptr<ShellServer> start(config::Settings settings, web::DemoGuard guard = {}) {
        return std::make_unique<ShellServer>(
            std::move(settings), [this](web::Router& router) { m_pages.add_to(router); },
            std::move(guard));
    }

    // The masked token of the form page and the cookies it set.
    std::pair<std::string, std::string> form_token(const ShellServer& server) {
        // The token in the page and the cookie set with it belong together, so both are taken from
        // one reply. EXPECT is used because the ASSERT macros cannot be used in a function that
        // returns a value.
        auto reply = server.get("/testformular/");
        EXPECT_EQ(reply.status, 200);
        std::smatch match;
        std::regex pattern(R"re(name="csrf_token" value="([A-Za-z0-9]+)")re");
        EXPECT_TRUE(std::regex_search(reply.body, match, pattern));
        // The capture is copied into a string while `reply.body`, which the match points into, is
        // still alive. Without a match it yields an empty token.
        return {match[1], merge_cookies("", reply)};
    }

    TempDir m_folder;
    TestPages m_pages;
};

TEST_F(PipelineTest, AnswersRoutingFailuresWithTheirStatus) {
    auto server = start(local_settings(m_folder.path()));
    // The missing slash is added to the path, not to the end of the URL, and the query comes back
    // byte for byte: `%C3%A4` stays encoded.
    auto redirect = server->get("/testformular?fach=2&x=%C3%A4");
    EXPECT_EQ(redirect.status, 301);
    EXPECT_EQ(redirect.header("Location"), "/testformular/?fach=2&x=%C3%A4");
    EXPECT_EQ(server->get("/nichts/").status, 404);
    EXPECT_EQ(server->get("/fehlt/abc/").status, 404);
    // This id is too large for a signed 64-bit integer. It has to end as an ordinary 404, not as a
    // wrapped number or a 500.
    EXPECT_EQ(server->get("/fehlt/99999999999999999999/").status, 404);
    EXPECT_EQ(server->get("/fehlt/3/").status, 404);      // the handler's record is missing
    EXPECT_EQ(server->post("/nichts/", {}).status, 404);  // before the form-token check

    // A POST-only route answers 405 before the form-token check, and never runs.
    auto not_allowed = server->get("/testaktion/");
    EXPECT_EQ(not_allowed.status, 405);
    EXPECT_EQ(not_allowed.header("Allow"), "POST");
    EXPECT_EQ(http_request(server->port(), {"PUT", "/testaktion/"}).status, 405);
    // The 405 answers must come from the router, so the action's counter has not moved.
    EXPECT_EQ(m_pages.actions, 0);
}

TEST_F(PipelineTest, RedirectsCarryTheScriptNamePrefix) {
    auto settings = local_settings(m_folder.path());
    settings.script_name = "/app";
    auto server = start(settings);
    auto redirect = server->get("/testformular?fach=2");
    EXPECT_EQ(redirect.status, 301);
    // The request path comes without the prefix, yet the Location has it, since the browser needs
    // the outside address.
    EXPECT_EQ(redirect.header("Location"), "/app/testformular/?fach=2");
}

TEST_F(PipelineTest, RefusesForeignHosts) {
    auto settings = local_settings(m_folder.path());
    auto server = start(settings);
    EXPECT_EQ(server->get("/", {{"Host", "localhost:8765"}}).status, 200);
    EXPECT_EQ(server->get("/", {{"Host", "127.0.0.1:8765"}}).status, 200);
    EXPECT_EQ(server->get("/", {{"Host", "evil.example.com"}}).status, 400);
    // The host must match as a whole name. This one begins with `localhost` and is still refused.
    EXPECT_EQ(server->get("/", {{"Host", "localhost.evil.example.com"}}).status, 400);
}

// Requests whose headers can be read two ways are refused rather than read one way: a proxy in
// front may have read them the other way. (An empty Origin is covered where the rule lives: this
// server engine drops empty header fields before the pipeline sees them.)
TEST_F(PipelineTest, RefusesAmbiguousHostAndContentTypeHeaders) {
    LogCapture log;
    auto server = start(local_settings(m_folder.path()));
    auto [token, cookies] = form_token(*server);
    const std::string own = "127.0.0.1:" + std::to_string(server->port());
    const std::string body = "school_name=BG+Nord&csrf_token=" + token;
    auto post = [&](HeaderList headers, const std::string& content) {
        headers.emplace_back("Cookie", cookies);
        return http_request(server->port(), {"POST", "/testformular/", headers, content}).status;
    };
    const std::string form_type = "application/x-www-form-urlencoded";
    EXPECT_EQ(post({{"Content-Type", form_type}}, body), 302);  // the same request, plain
    EXPECT_EQ(post({{"Content-Type", form_type}, {"Host", "evil.example.com"}}, body), 400);
    EXPECT_EQ(http_request(server->port(), {"GET", "/", {{"Host", own}, {"Host", own}}}).status,
              400);
    EXPECT_EQ(
        post({{"Content-Type", "multipart/form-data, text/plain; boundary=X"}},
             "--X\r\nContent-Disposition: form-data; name=\"school_name\"\r\n\r\nA\r\n--X--\r\n"),
        400);
    EXPECT_EQ(m_pages.saves, 1);
    for (const auto& record : log.records())
        EXPECT_NE(record.level, web::LogLevel::Error) << record.message;
}

TEST_F(PipelineTest, PostsWithoutAValidTokenAre403AndChangeNothing) {
    auto server = start(local_settings(m_folder.path()));
    auto [token, cookies] = form_token(*server);
    // The one required field with a valid value, so a refusal below cannot come from form
    // validation.
    const HeaderList fields = {{"school_name", "BG Nord"}};

    // The cookie is right but the form field is missing.
    auto no_token = server->post("/testformular/", fields, {{"Cookie", cookies}});
    EXPECT_EQ(no_token.status, 403);
    EXPECT_NE(no_token.body.find("CSRF"), std::string::npos);
    HeaderList with_token = fields;
    with_token.emplace_back("csrf_token", token);
    EXPECT_EQ(server->post("/testformular/", with_token).status, 403);  // no cookie
    // Token and cookie now match, so the foreign Origin alone causes the 403.
    EXPECT_EQ(server
                  ->post("/testformular/", with_token,
                         {{"Cookie", cookies}, {"Origin", "http://evil.example.com"}})
                  .status,
              403);
    // Checked before the accepted post below, which raises the counter to 1.
    EXPECT_EQ(m_pages.saves, 0);

    // The same fields and cookies as in the refused post. Only the Origin differs, and it names
    // this server including its port.
    auto accepted = server->post(
        "/testformular/", with_token,
        {{"Cookie", cookies}, {"Origin", "http://127.0.0.1:" + std::to_string(server->port())}});
    EXPECT_EQ(accepted.status, 302);
    EXPECT_EQ(m_pages.saves, 1);
    // Scripts may send the token in a header.
    auto by_header =
        server->post("/testaktion/", {}, {{"Cookie", cookies}, {"X-CSRF-Token", token}});
    // The token was already used for the save above and still works, so one token serves several
    // posts.
    EXPECT_EQ(by_header.status, 302);
    EXPECT_EQ(m_pages.actions, 1);
}

TEST_F(PipelineTest, FormPagesKeepEnteredValuesAndShowErrors) {
    auto server = start(local_settings(m_folder.path()));
    auto [token, cookies] = form_token(*server);
    // The name breaks the length limit and the weight has three decimals where two are allowed, so
    // a single reply must carry both errors.
    auto reply = server->post("/testformular/",
                              {{"csrf_token", token},
                               {"school_name", "<b>Schule</b> mit sehr langem Namen"},
                               {"weight", "1,234"}},
                              {{"Cookie", cookies}});
    // An invalid form is shown again with 200. A redirect would lose the entered values.
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(m_pages.saves, 0);
    // The name comes back escaped but uncut, although it is over the limit, so the user can
    // shorten it.
    EXPECT_NE(reply.body.find("value=\"&lt;b&gt;Schule&lt;/b&gt; mit sehr langem Namen\""),
              std::string::npos);
    EXPECT_EQ(reply.body.find("<b>Schule"), std::string::npos);
    EXPECT_NE(reply.body.find("value=\"1,234\""), std::string::npos);
    // The length is counted on the text as entered: `<b>Schule</b>` is 13 characters and the rest
    // 22, which makes 35. Counting the escaped form would give 47.
    EXPECT_NE(reply.body.find("Bitte höchstens 20 Zeichen eingeben (eingegeben: 35 Zeichen)."),
              std::string::npos);
    EXPECT_NE(reply.body.find("Bitte nicht mehr als 2 Nachkommastellen eingeben."),
              std::string::npos);
}

TEST_F(PipelineTest, FlashMessagesSurviveTheRedirectAndShowOnce) {
    auto server = start(local_settings(m_folder.path()));
    auto [token, cookies] = form_token(*server);
    auto saved =
        server->post("/testformular/", {{"csrf_token", token}, {"school_name", "BG <Nord>"}},
                     {{"Cookie", cookies}});
    ASSERT_EQ(saved.status, 302);
    EXPECT_EQ(saved.header("Location"), "/");
    // Plays the browser's part: the session cookie from the redirect joins the token cookie, and
    // the next GET finds the messages through it.
    cookies = merge_cookies(cookies, saved);
    ASSERT_NE(cookies.find("sessionid="), std::string::npos);

    auto shown = server->get("/", {{"Cookie", cookies}});
    EXPECT_EQ(shown.status, 200);
    auto first = shown.body.find(R"(data-level="success">Gespeichert: BG &lt;Nord&gt;</li>)");
    auto second = shown.body.find(R"(data-level="info">Zweite Meldung</li>)");
    EXPECT_NE(first, std::string::npos);
    EXPECT_NE(second, std::string::npos);
    // Messages appear in the order in which the handler added them.
    EXPECT_LT(first, second);
    // Cookies are merged again so that the repeat request sends what a browser would hold by then.
    cookies = merge_cookies(cookies, shown);

    auto again = server->get("/", {{"Cookie", cookies}});
    EXPECT_EQ(again.body.find("Gespeichert"), std::string::npos);
    // With no message left, the surrounding element is gone too, not just its entries.
    EXPECT_EQ(again.body.find("class=\"messages\""), std::string::npos);
}

TEST_F(PipelineTest, ForgedSessionCookiesCarryNoMessages) {
    auto server = start(local_settings(m_folder.path()));
    auto [token, cookies] = form_token(*server);
    auto saved = server->post("/testformular/", {{"csrf_token", token}, {"school_name", "BG"}},
                              {{"Cookie", cookies}});
    std::string session = set_cookie(saved, "sessionid").value_or("");
    // Makes sure a session was really created by the save. Without it the check below would pass
    // even if no messages were ever stored.
    ASSERT_FALSE(session.empty());
    // An invented session id gets a normal page without the other session's messages, not an
    // error.
    auto shown = server->get("/", {{"Cookie", "sessionid=" + std::string(32, 'A')}});
    EXPECT_EQ(shown.status, 200);
    EXPECT_EQ(shown.body.find("Gespeichert"), std::string::npos);
}

TEST_F(PipelineTest, SecurityHeadersAndCookieFlagsFollowTheSettings) {
    auto settings = local_settings(m_folder.path());
    auto server = start(settings);
    auto page = server->get("/testformular/");
    EXPECT_EQ(page.header("X-Content-Type-Options"), "nosniff");
    EXPECT_EQ(page.header("Referrer-Policy"), "same-origin");
    EXPECT_EQ(page.header("Cross-Origin-Opener-Policy"), "same-origin");
    EXPECT_EQ(page.header("X-Frame-Options"), "DENY");
    // An absent header converts to false, so this checks that it was not sent at all.
    EXPECT_FALSE(page.header("Strict-Transport-Security"));
    auto token_cookie = set_cookie(page, "csrftoken").value_or("");
    EXPECT_NE(token_cookie.find("; HttpOnly"), std::string::npos);
    EXPECT_EQ(token_cookie.find("; Secure"), std::string::npos);
    // A page without a form hands out no token.
    EXPECT_FALSE(set_cookie(server->get("/"), "csrftoken"));
    // Error pages must carry the headers as well, not just pages rendered by a handler.
    EXPECT_EQ(server->get("/nichts/").header("X-Frame-Options"), "DENY");
    EXPECT_EQ(server->get("/nichts/").header("X-Content-Type-Options"), "nosniff");
}

TEST_F(PipelineTest, DemoModeSendsSecureCookiesAndTransportSecurityOnSecureRequests) {
    auto settings = local_settings(m_folder.path());
    settings.demo_mode = true;
    settings.session_cookie_secure = true;
    settings.csrf_cookie_secure = true;
    settings.hsts_seconds = 31536000;
    auto server = start(settings);

    auto plain = server->get("/testformular/");
    // The setting alone is not enough: over plain HTTP the header stays away even with
    // `hsts_seconds` set.
    EXPECT_FALSE(plain.header("Strict-Transport-Security"));
    // In demo mode this forwarded header is what marks the request as secure.
    auto secure = server->get("/testformular/", {{"X-Forwarded-Proto", "https"}});
    EXPECT_EQ(secure.header("Strict-Transport-Security"), "max-age=31536000");
    // Matches the attributes as one run of text, so their order matters here as well as their
    // presence.
    EXPECT_NE(set_cookie(secure, "csrftoken").value_or("").find("; HttpOnly; Secure"),
              std::string::npos);
    EXPECT_NE(secure.body.find("Demo mit Beispieldaten"), std::string::npos);
    EXPECT_EQ(secure.body.find("/backup/"), std::string::npos);

    // Behind the proxy a POST needs its Referer (or Origin) to name this host.
    auto [token, cookies] = form_token(*server);
    HeaderList fields = {{"csrf_token", token}, {"school_name", "Demo"}};
    // Token and cookie are right, but a secure request naming neither Origin nor Referer is
    // refused. The plain HTTP posts in the other tests pass without them.
    EXPECT_EQ(
        server
            ->post("/testformular/", fields, {{"Cookie", cookies}, {"X-Forwarded-Proto", "https"}})
            .status,
        403);
    auto saved = server->post(
        "/testformular/", fields,
        {{"Cookie", cookies},
         {"X-Forwarded-Proto", "https"},
         {"Referer", "https://127.0.0.1:" + std::to_string(server->port()) + "/testformular/"}});
    EXPECT_EQ(saved.status, 302);
    auto session = set_cookie(saved, "sessionid").value_or("");
    EXPECT_NE(session.find("; HttpOnly; Secure; SameSite=Lax"), std::string::npos);

    // Outside demo mode the forwarded header means nothing.
    TempDir other;
    // A second folder keeps this server's data apart from the first one, which is still running.
    auto local = local_settings(other.path());
    local.hsts_seconds = 31536000;
    auto local_server = start(local);
    EXPECT_FALSE(local_server->get("/", {{"X-Forwarded-Proto", "https"}})
                     .header("Strict-Transport-Security"));
}

TEST_F(PipelineTest, TheDemoGuardTurnsRequestsAwayBeforeMethodAndTokenChecks) {
    auto settings = local_settings(m_folder.path());
    settings.demo_mode = true;
    // Returning `nullopt` lets the request go on. Returning a response ends it there, before the
    // method check, the token check and the handler.
    auto guard = [](RequestContext& context) -> std::optional<web::Response> {
        if (context.request().path != "/testaktion/")
            return std::nullopt;
        context.messages().info("In der Demo nicht verfügbar.");
        return context.redirect("dashboard");
    };
    auto server = start(settings, guard);

    // Neither the 405 of the POST-only route nor the missing form token comes first.
    auto posted = server->post("/testaktion/", {});
    EXPECT_EQ(posted.status, 302);
    EXPECT_EQ(posted.header("Location"), "/");
    // A GET on this POST-only route would be a 405 without the guard.
    EXPECT_EQ(server->get("/testaktion/").status, 302);
    EXPECT_EQ(m_pages.actions, 0);
    // The guard's message travels like a handler's: the redirect sets a session cookie, and that
    // cookie alone is enough to show the message.
    auto shown = server->get("/", {{"Cookie", merge_cookies("", posted)}});
    EXPECT_NE(shown.body.find("In der Demo nicht verfügbar."), std::string::npos);
    // Requests the guard lets pass meet the token check as usual.
    EXPECT_EQ(server->post("/testformular/", {{"school_name", "Demo"}}).status, 403);
}

TEST_F(PipelineTest, HandlerFailuresAre500AndLoggedOnce) {
    LogCapture log;
    std::vector<std::string> notified;  // the error sink sees error records only
    web::logger().set_error_sink(
        [&notified](const web::LogRecord& record) { notified.push_back(record.message); });
    auto server = start(local_settings(m_folder.path()));
    auto reply = server->get("/boom/");
    EXPECT_EQ(reply.status, 500);
    EXPECT_EQ(reply.body.find("kaputt"), std::string::npos);  // no details outside debug mode
    EXPECT_EQ(reply.header("X-Frame-Options"), "DENY");
    EXPECT_EQ(server->get("/nichts/").status, 404);
    // The sink refers to the local `notified`, so it must be removed before that goes away. Doing
    // it ahead of the ASSERTs below means an early return cannot leave it installed.
    web::logger().set_error_sink({});

    auto records = log.records();
    // One record for each failing request: the exception as an error, then the 404 as a warning. A
    // second record for the exception would break the count.
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].level, web::LogLevel::Error);
    EXPECT_EQ(records[0].message, "Internal Server Error: /boom/");
    ASSERT_TRUE(records[0].failure.has_value());
    EXPECT_EQ(records[0].failure->kind, "std::runtime_error");
    EXPECT_NE(records[0].failure->text.find("kaputt"), std::string::npos);
    EXPECT_EQ(records[1].level, web::LogLevel::Warning);
    EXPECT_NE(records[1].message.find("404"), std::string::npos);
    // The 404 warning was logged but did not reach the sink.
    ASSERT_EQ(notified.size(), 1u);
    EXPECT_EQ(notified[0], records[0].message);
}

TEST_F(PipelineTest, DebugModeShowsTheFailureEscaped) {
    auto settings = local_settings(m_folder.path());
    settings.debug = true;
    auto server = start(settings);
    auto reply = server->get("/boom/");
    EXPECT_EQ(reply.status, 500);
    EXPECT_NE(reply.body.find("kaputt &lt;script&gt;"), std::string::npos);
    // Searches the whole page, so a bare `<script>` tag in the error page itself would also fail
    // this test.
    EXPECT_EQ(reply.body.find("<script>"), std::string::npos);
}

TEST_F(PipelineTest, ThePageFrameShowsVersionAndUpdateNoticeOnlyLocally) {
    auto local = start(local_settings(m_folder.path()));
    auto page = local->get("/");
    // The version is written out here and in the status file below, so a change of the displayed
    // version needs this test updated.
    EXPECT_NE(page.body.find(R"(data-app-version="0.3.2")"), std::string::npos);
    EXPECT_NE(page.body.find(R"(<html lang="de-AT">)"), std::string::npos);
    // No status file exists yet, so there is nothing to announce.
    EXPECT_EQ(page.body.find("notice-update"), std::string::npos);
    EXPECT_EQ(page.body.find("Demo mit Beispieldaten"), std::string::npos);
    EXPECT_NE(page.body.find(R"(href="/backup/")"), std::string::npos);

    // Written while the server is running: the next request must pick it up without a restart.
    write_file(m_folder.path() / "update_status.json",
               R"({"checked_at": "2026-10-06T12:05:09+00:00", "current_version": "0.3.2",
              "available": true, "latest_version": "99.0.0", "url": "https://x/p.dmg"})");
    page = local->get("/");
    EXPECT_NE(page.body.find("notice-update"), std::string::npos);
    EXPECT_NE(page.body.find("99.0.0"), std::string::npos);
    // The update is still pending, but this page sets `hide_update_banner`.
    EXPECT_EQ(local->get("/leise/").body.find("notice-update"), std::string::npos);

    TempDir other;
    auto settings = local_settings(other.path());
    settings.local_mode = false;
    settings.debug = true;
    // The file announces an update before this server starts, so a missing notice below is due to
    // the settings and not to missing data.
    write_file(other.path() / "update_status.json", R"({"available": true,
        "latest_version": "99.0.0"})");
    auto development = start(settings);
    page = development->get("/");
    EXPECT_EQ(page.status, 200);
    EXPECT_EQ(page.body.find("data-app-version"), std::string::npos);
    EXPECT_EQ(page.body.find("notice-update"), std::string::npos);
}

}  // namespace
}  // namespace pennrix::test
