#include "app/window_mode.h"

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <system_error>
#include <vector>

#include "app/spawn.h"
#include "config/data_dir.h"

namespace pennrix::app {

namespace fs = std::filesystem;

namespace {

std::atomic<pid_t> g_window_pid{0};

fs::path window_executable() {
    const fs::path folder = config::executable_dir();
    return folder.empty() ? fs::path() : folder / "pennrix-window";
}

}  // namespace

bool window_available() {
    const fs::path executable = window_executable();
    return !executable.empty() && ::access(executable.c_str(), X_OK) == 0;
}

WindowOutcome run_window(const std::string& address, const fs::path& storage_dir) {
    if (!window_available())
        return WindowOutcome::GaveUp;
    const fs::path executable = window_executable();
    std::error_code error;
    fs::create_directories(storage_dir, error);

    const auto pid = spawn_program({executable.string(), address, storage_dir.string()});
    if (!pid)
        return WindowOutcome::GaveUp;
    g_window_pid = *pid;
    const int status = wait_for_child(*pid);
    g_window_pid = 0;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return WindowOutcome::Closed;
    // Ended from outside: Ctrl+C or a closed terminal reaches the window together with the
    // launcher, whose close_window sends SIGTERM. The program ends; no browser takes over.
    if (WIFSIGNALED(status) &&
        (WTERMSIG(status) == SIGTERM || WTERMSIG(status) == SIGINT || WTERMSIG(status) == SIGHUP)) {
        return WindowOutcome::Closed;
    }
    // No display (exit status 3), a missing library or a crash: the browser takes over.
    return WindowOutcome::GaveUp;
}

void close_window() {
    const pid_t pid = g_window_pid;
    if (pid > 0)
        ::kill(pid, SIGTERM);
}

}  // namespace pennrix::app
