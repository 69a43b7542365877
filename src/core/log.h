// The process-wide logger: one line per record on standard error, error records also to a
// sink. It lives in core so that every layer can warn; the request pipeline logs through it.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace pennrix::core {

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

    // Control characters in the message are escaped (see escape_control_characters in text.h).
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

}  // namespace pennrix::core
