// Runs the real pennrix executable in tests: with its own environment, output captured.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace pennrix::testing {

struct ProcessResult {
    int exit_status = -1;  // -1 when it was killed by a signal
    std::string out;
    std::string err;
};

class ChildProcess {
  public:
    // Starts `program` with `arguments` and a clean environment of PATH, HOME, the sanitizer
    // settings and `environment`, in a process group of its own.
    ChildProcess(const std::string& program, const std::map<std::string, std::string>& environment,
                 const std::vector<std::string>& arguments = {});
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Waits until standard output contains `text`; false on time-out or when the process ended.
    bool wait_for_output(const std::string& text, std::chrono::milliseconds timeout);
    void send_signal(int signal);
    // To the process and everything it started, as a terminal's Ctrl+C reaches them all.
    void send_signal_to_group(int signal);
    // Waits for the end (killing the process after the time-out) and gives what it wrote.
    ProcessResult finish(std::chrono::milliseconds timeout);

  private:
    void drain(bool block_until_eof, std::chrono::milliseconds timeout);

    pid_t m_pid = -1;
    int m_out_fd = -1;
    int m_err_fd = -1;
    std::string m_out;
    std::string m_err;
    std::optional<int> m_status;
};

// Runs to the end (at most `timeout`).
ProcessResult run_process(const std::string& program,
                          const std::map<std::string, std::string>& environment,
                          std::chrono::milliseconds timeout = std::chrono::seconds(30));

// A TCP port on 127.0.0.1 that was free a moment ago.
int free_port();

}  // namespace pennrix::testing
