// What differs between operating systems: the start refusal alert and opening the browser.
#pragma once

#include <string>

namespace pennrix::app {

// Writes the message to standard error; on macOS also shows a critical alert titled
// "Pennrix kann nicht starten" and waits until it is dismissed.
void report_start_refusal(const std::string& message);

// Opens the address in the system's default browser; failures are ignored.
void open_in_browser(const std::string& address);

// The text as a JSON string literal (for the alert script).
std::string json_string_literal(const std::string& text);

}  // namespace pennrix::app
