/*
 * Starts the operating system's own helpers for the alert and the browser, with the command chosen
 * at compile time. Both go through run_program, which hands over an argument list, so an address
 * needs no shell quoting. The alert is waited for, while the browser opener is not.
 */
#include "app/platform.h"

#include <iostream>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "app/spawn.h"

namespace pennrix::app {

namespace {

// Runs a program with arguments, without a shell; waits for it when asked.
void run_program(const std::vector<std::string>& arguments, bool wait) {
    const auto pid = spawn_program(arguments);
    if (!pid)
        return;
    if (wait) {
        wait_for_child(*pid);
    } else {
        // Reap the opener in the background so it leaves no zombie behind.
        std::thread([pid = *pid] { wait_for_child(pid); }).detach();
    }
}

}  // namespace

std::string json_string_literal(const std::string& text) {
    std::string literal = "\"";
    // Unsigned, because a UTF-8 byte such as 0xC3 could be negative as plain char and would then
    // be escaped as a control character below. This way umlauts pass through unchanged.
    for (unsigned char c : text) {
        switch (c) {
            case '"':
                literal += "\\\"";
                break;
            case '\\':
                literal += "\\\\";
                break;
            case '\n':
                literal += "\\n";
                break;
            case '\r':
                literal += "\\r";
                break;
            case '\t':
                literal += "\\t";
                break;
            default:
                if (c < 0x20) {
                    literal += fmt::format("\\u{:04x}", c);
                } else {
                    literal += static_cast<char>(c);
                }
        }
    }
    return literal + "\"";
}

void report_start_refusal(const std::string& message) {
    // Written first, so the reason is seen even when the alert cannot be started.
    std::cerr << message << std::endl;
#ifdef __APPLE__
    run_program({"osascript", "-e",
                 "display alert \"Pennrix kann nicht starten\" message " +
                     json_string_literal(message) + " as critical"},
                true);
#endif
}

void open_in_browser(const std::string& address) {
#ifdef __APPLE__
    run_program({"open", address}, false);
#else
    run_program({"xdg-open", address}, false);
#endif
}

}  // namespace pennrix::app
