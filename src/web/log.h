// The request pipeline's logger: one line per record on standard error, error records also to a
// sink.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace pennrix::web {

enum class LogLevel { Info, Warning, Error };

struct LogRecord {
    LogLevel level = LogLevel::Info;
    std::string message;
};

std::string_view level_name(LogLevel level);

// Process-wide; safe to use from every worker thread.
class Logger {
  public:
    using Sink = std::function<void(const LogRecord&)>;

    // Control characters in the message are escaped (see core::escape_control_characters).
    void log(LogLevel level, std::string message);
    void warning(std::string message) { log(LogLevel::Warning, std::move(message)); }
    void error(std::string message) { log(LogLevel::Error, std::move(message)); }

    // Where every record is written; standard error when none is set (tests capture here).
    void set_writer(Sink writer);
    // Receives every record of error level (error notifications plug in here). An exception
    // from the sink is swallowed: a failing notification must never turn into a second failure.
    void set_error_sink(Sink sink);
};

Logger& logger();

}  // namespace pennrix::web
