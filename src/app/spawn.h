// Starting helper programs (the window, the browser opener, the alert) without a shell.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace pennrix::app {

// Starts arguments[0] (looked up in PATH when it has no "/") with the remaining arguments. The
// child starts with no blocked signals, whatever the launcher blocks for its own signal thread.
// Gives no value when the program cannot be started.
std::optional<pid_t> spawn_program(const std::vector<std::string>& arguments);

// Waits for the child to end (retrying after interruptions) and gives its wait status.
int wait_for_child(pid_t pid);

}  // namespace pennrix::app
