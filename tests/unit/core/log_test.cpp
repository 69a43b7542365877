#include "core/log.h"

#include <gtest/gtest.h>

#include <vector>

namespace pennrix::core {
namespace {

// A request path is outside text: "%0A" arrives decoded as a line feed, "%1B" as an escape.
TEST(Logger, ControlCharactersInMessagesAreEscapedForTheLogAndTheErrorSink) {
    std::vector<LogRecord> written;
    std::vector<LogRecord> notified;
    logger().set_writer([&](const LogRecord& record) { written.push_back(record); });
    logger().set_error_sink([&](const LogRecord& record) { notified.push_back(record); });
    logger().warning("404 GET /a\nINFO 200 GET /gefälscht");
    logger().error("Interner Fehler bei GET /\x1b[2J\r\x7f\tx: kaputt");
    logger().set_writer({});
    logger().set_error_sink({});

    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[0].message, "404 GET /a\\x0aINFO 200 GET /gefälscht");
    EXPECT_EQ(written[1].message, "Interner Fehler bei GET /\\x1b[2J\\x0d\\x7f\\x09x: kaputt");
    ASSERT_EQ(notified.size(), 1u);
    EXPECT_EQ(notified[0].message, written[1].message);
}

}  // namespace
}  // namespace pennrix::core
