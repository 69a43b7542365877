/*
 * Builds log records and hands them to a replaceable writer, or to standard error when none is
 * set. Records of error level then go on to a second sink. Both sinks are process-wide state
 * behind one mutex, which is held to copy or replace them but not while they run.
 */
#include "core/log.h"

#include <cxxabi.h>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <mutex>
#include <typeinfo>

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

// typeid on the reference gives the thrown object's dynamic type, so a std::runtime_error is named
// as such and not as std::exception. The demangled name is malloc memory, hence std::free as the
// deleter; if demangling fails, the raw name is used.
LogFailure describe_failure(const std::exception& failure) {
    const char* mangled = typeid(failure).name();
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(
        abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    return {status == 0 && name ? name.get() : mangled, failure.what()};
}

std::string_view reason_phrase(int status) {
    switch (status) {
        case 501:
            return "Not Implemented";
        case 502:
            return "Bad Gateway";
        case 503:
            return "Service Unavailable";
        case 504:
            return "Gateway Timeout";
        case 505:
            return "HTTP Version Not Supported";
        // 500 lands here, as does any status without a case of its own.
        default:
            return "Internal Server Error";
    }
}

void Logger::server_error(int status, std::string_view path, const std::exception* failure) {
    std::optional<LogFailure> described;
    if (failure != nullptr)
        described = describe_failure(*failure);
    log(LogLevel::Error, std::string(reason_phrase(status)) + ": " + std::string(path),
        std::move(described));
}

void Logger::log(LogLevel level, std::string message, std::optional<LogFailure> failure) {
    // Messages quote outside text (request paths, file names): one record stays one line.
    LogRecord record{level, escape_control_characters(message), std::move(failure)};
    Sink writer;
    Sink error_sink;
    {
        // Calling copies outside the lock lets a sink log or set sinks itself without deadlocking
        // on this non-recursive mutex. In return, a sink may run on several threads at once, and a
        // replaced one may still receive a record already under way.
        std::lock_guard lock(g_mutex);
        writer = g_writer;
        error_sink = g_error_sink;
    }
    if (writer) {
        writer(record);
    } else {
        // Keeps the message and its failure line together when several threads log.
        std::lock_guard lock(g_mutex);
        std::cerr << level_name(level) << ' ' << record.message << '\n';
        if (record.failure)
            std::cerr << record.failure->kind << ": " << record.failure->text << '\n';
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
