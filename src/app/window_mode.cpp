#include "app/window_mode.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <system_error>
#include <vector>

#include "config/data_dir.h"

extern char** environ;

namespace pennrix::app {

namespace fs = std::filesystem;

namespace {

std::atomic<pid_t> g_window_pid{0};

fs::path window_executable() {
    const fs::path folder = config::executable_dir();
    return folder.empty() ? fs::path() : folder / "pennrix-window";
}

}  // namespace

WindowOutcome run_window(const std::string& address, const fs::path& storage_dir) {
    const fs::path executable = window_executable();
    if (executable.empty() || ::access(executable.c_str(), X_OK) != 0)
        return WindowOutcome::GaveUp;
    std::error_code error;
    fs::create_directories(storage_dir, error);

    std::string program = executable.string();
    std::string storage = storage_dir.string();
    std::string url = address;
    char* argv[] = {program.data(), url.data(), storage.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) {
        return WindowOutcome::GaveUp;
    }
    g_window_pid = pid;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    g_window_pid = 0;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return WindowOutcome::Closed;
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM)
        return WindowOutcome::Closed;
    // No display (exit status 3), a missing library or a crash: the browser takes over.
    return WindowOutcome::GaveUp;
}

void close_window() {
    const pid_t pid = g_window_pid;
    if (pid > 0)
        ::kill(pid, SIGTERM);
}

}  // namespace pennrix::app
