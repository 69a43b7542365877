// The process-wide logger: one line per record on standard error, error records also to a
// sink. It lives in core so that every layer can warn; the request pipeline logs through it.
#pragma once

#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace pennrix::core {

enum class LogLevel { Info, Warning, Error };

// The failure a record carries: the name of its kind ("std::runtime_error") and its text.
struct LogFailure {
    std::string kind;
    std::string text;
};

struct LogRecord {
    LogLevel level = LogLevel::Info;
    std::string message;
    std::optional<LogFailure> failure;
};

LogFailure describe_failure(const std::exception& failure);
// "Internal Server Error", "Service Unavailable", ... for the server error statuses.
std::string_view reason_phrase(int status);

std::string_view level_name(LogLevel level);

// Process-wide; safe to use from every worker thread.
class Logger {
  public:
    using Sink = std::function<void(const LogRecord&)>;

    // Control characters in the message are escaped (see escape_control_characters in text.h).
    void log(LogLevel level, std::string message, std::optional<LogFailure> failure = {});
    // A response of status 500 or above: "<reason phrase>: <path>" at error level, carrying the
    // failure that caused it when there is one.
    void server_error(int status, std::string_view path, const std::exception* failure = nullptr);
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
