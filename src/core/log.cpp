#include "core/log.h"

#include <iostream>
#include <mutex>

#include "core/text.h"

namespace pennrix::core {

namespace {

std::mutex g_mutex;
Logger::Sink g_writer;
Logger::Sink g_error_sink;

}  // namespace

std::string_view level_name(LogLevel level) {
    switch (level) {
        case LogLevel::Info:
            return "INFO";
        case LogLevel::Warning:
            return "WARNING";
        case LogLevel::Error:
            return "ERROR";
    }
    return "INFO";
}

void Logger::log(LogLevel level, std::string message) {
    // Messages quote outside text (request paths, file names): one record stays one line.
    LogRecord record{level, escape_control_characters(message)};
    Sink writer;
    Sink error_sink;
    {
        std::lock_guard lock(g_mutex);
        writer = g_writer;
        error_sink = g_error_sink;
    }
    if (writer) {
        writer(record);
    } else {
        std::lock_guard lock(g_mutex);
        std::cerr << level_name(level) << ' ' << record.message << '\n';
    }
    if (level != LogLevel::Error || !error_sink)
        return;
    try {
        error_sink(record);
    } catch (...) {
        // The original failure is already logged; the sink's own failure has nowhere to go.
    }
}

void Logger::set_writer(Sink writer) {
    std::lock_guard lock(g_mutex);
    g_writer = std::move(writer);
}

void Logger::set_error_sink(Sink sink) {
    std::lock_guard lock(g_mutex);
    g_error_sink = std::move(sink);
}

Logger& logger() {
    static Logger instance;
    return instance;
}

}  // namespace pennrix::core
