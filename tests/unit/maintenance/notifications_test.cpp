/*
 * Checks which log records reach a notification topic over HTTP, and with what text and headers.
 * The fixture starts a local server whose topic answers with status 500. Records go out either
 * straight through NtfyHandler::emit or through the shared logger once attach_error_notifications
 * has run, and the tests then compare them with what the server recorded. They read seen() right
 * after emitting, without waiting, so they count on the post being finished when the call returns.
 */
#include "maintenance/notifications/ntfy_handler.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "local_http_server.h"

namespace pennrix::maintenance {
namespace {

using testing::LocalHttpServer;

class NotificationsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        m_server.routes().Post("/pennrix-fehler",
                               [](const httplib::Request&, httplib::Response& response) {
                                   response.status = 500;  // a failing topic changes nothing
                               });
        m_server.start();
    }
    LocalHttpServer m_server;
};

core::LogRecord failure_record(std::string message, std::string text) {
    // The exception is only described, not thrown. Its type and text form the second line of the
    // body, here "std::runtime_error: kaputt".
    const std::runtime_error failure(text);
    return {core::LogLevel::Error, std::move(message), core::describe_failure(failure)};
}

TEST_F(NotificationsTest, AServerErrorIsPostedWithItsFailureOnTheNextLine) {
    NtfyHandler handler(m_server.url("/pennrix-fehler"));
    handler.emit(failure_record("Internal Server Error: /noten/test/", "kaputt"));
    // A record without a failure has to give a body of one line, with no trailing line break.
    handler.emit({core::LogLevel::Error, "Service Unavailable: /reports/fachliste.pdf", {}});

    const auto seen = m_server.seen();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].method, "POST");
    EXPECT_EQ(seen[0].body, "Internal Server Error: /noten/test/\nstd::runtime_error: kaputt");
    EXPECT_EQ(seen[0].headers.find("Title")->second, "Pennrix Fehler");
    EXPECT_EQ(seen[0].headers.find("Priority")->second, "high");
    EXPECT_EQ(seen[0].headers.find("Tags")->second, "warning");
    EXPECT_EQ(seen[1].body, "Service Unavailable: /reports/fachliste.pdf");
}

TEST_F(NotificationsTest, LongTextsAreCutToFifteenHundredCharacters) {
    NtfyHandler handler(m_server.url("/pennrix-fehler"));
    // Two-byte characters: the cut counts characters, not bytes.
    std::string text;
    // 2000 characters make 4000 bytes in UTF-8. Cut to 1500 characters, 3000 bytes remain; a cut
    // at 1500 bytes would leave only 750 characters.
    for (int i = 0; i < 2000; ++i)
        text += "ä";
    handler.emit({core::LogLevel::Error, text, {}});
    const auto seen = m_server.seen();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].body.size(), 3000u);
}

TEST_F(NotificationsTest, NoAddressSendsNothingAndAnUnreachableTopicIsIgnored) {
    NtfyHandler silent("");
    silent.emit(failure_record("Internal Server Error: /", "kaputt"));
    EXPECT_TRUE(m_server.seen().empty());

    NtfyHandler unreachable("http://127.0.0.1:9/topic");
    // A refused connection must not escape from emit, or logging one error would raise another in
    // the code that logs it.
    EXPECT_NO_THROW(unreachable.emit(failure_record("Internal Server Error: /", "kaputt")));
}

TEST_F(NotificationsTest, OnlyConfiguredNonDebugProgramsAttachTheHandler) {
    config::Settings settings;
    settings.ntfy_url = m_server.url("/pennrix-fehler");
    // The debug pass comes first: had it attached the handler, "/debug/" would be the first of two
    // requests. Of the later calls only the 503 may arrive, since the 404 is a mere warning.
    settings.debug = true;
    attach_error_notifications(settings);
    core::logger().server_error(500, "/debug/");
    settings.debug = false;
    attach_error_notifications(settings);
    core::logger().server_error(503, "/reports/fachliste.pdf");
    core::logger().warning("404 GET /nichts/");
    // The logger outlives this test. A sink left in place would go on posting to a server that is
    // gone.
    core::logger().set_error_sink({});

    const auto seen = m_server.seen();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].body, "Service Unavailable: /reports/fachliste.pdf");
}

}  // namespace
}  // namespace pennrix::maintenance
