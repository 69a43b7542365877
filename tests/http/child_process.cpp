/*
 * Starts a program with its two output streams on pipes and collects what it writes. drain() is
 * the one place that reads the pipes; wait_for_output() and finish() call it in short slices and
 * look in between whether the process has ended. m_status is shared by them all: once set, the
 * process has been reaped and must not be waited for again. Both waiting methods keep emptying the
 * pipes, because a child facing a full pipe would block and never exit.
 */
#include "child_process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace pennrix::testing {

namespace {

using Clock = std::chrono::steady_clock;

// Later entries overwrite earlier ones, so a PATH in `environment` wins over the inherited one.
// Inherited names that are not set are left out instead of being passed on empty.
std::vector<std::string> environment_lines(const std::map<std::string, std::string>& environment) {
    std::map<std::string, std::string> all;
    // The sanitizer settings of an instrumented test run hold for the program too.
    for (const char* name : {"PATH", "HOME", "ASAN_OPTIONS", "UBSAN_OPTIONS"}) {
        if (const char* value = std::getenv(name))
            all[name] = value;
    }
    for (const auto& [name, value] : environment)
        all[name] = value;
    std::vector<std::string> lines;
    for (const auto& [name, value] : all)
        lines.push_back(name + "=" + value);
    return lines;
}

}  // namespace

ChildProcess::ChildProcess(const std::string& program,
                           const std::map<std::string, std::string>& environment,
                           const std::vector<std::string>& arguments) {
    int out_pipe[2];
    int err_pipe[2];
    if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0)
        throw std::runtime_error("pipe");
    std::vector<std::string> lines = environment_lines(environment);
    m_pid = fork();
    if (m_pid == 0) {
        // Makes the child's pid its group id as well, which send_signal_to_group() relies on. It
        // also keeps a signal to the group from hitting the test run.
        setpgid(0, 0);
        dup2(out_pipe[1], STDOUT_FILENO);
        dup2(err_pipe[1], STDERR_FILENO);
        close(out_pipe[0]);
        close(err_pipe[0]);
        // envp and argv hold bare pointers into `lines` and `command`, which must stay unchanged
        // until execve() has copied them. Both arrays have to end with a null pointer.
        std::vector<char*> envp;
        for (auto& line : lines)
            envp.push_back(line.data());
        envp.push_back(nullptr);
        std::vector<std::string> command{program};
        command.insert(command.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (auto& word : command)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        execve(program.c_str(), argv.data(), envp.data());
        // Reached only when execve() fails; 127 is the shell's status for a command not found.
        // _exit() skips the exit handlers and stream buffers inherited from the test process.
        _exit(127);
    }
    // The parent has to give up its write ends: while it held one, read() would never report the
    // end of the output.
    close(out_pipe[1]);
    close(err_pipe[1]);
    m_out_fd = out_pipe[0];
    m_err_fd = err_pipe[0];
    fcntl(m_out_fd, F_SETFL, O_NONBLOCK);
    fcntl(m_err_fd, F_SETFL, O_NONBLOCK);
}

ChildProcess::~ChildProcess() {
    // A process already reaped is left alone, since its pid may belong to another one by now.
    // Waiting after the kill leaves no zombie behind.
    if (!m_status && m_pid > 0) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
    if (m_out_fd >= 0)
        close(m_out_fd);
    if (m_err_fd >= 0)
        close(m_err_fd);
}

// Appends what is there to m_out and m_err. With block_until_eof it goes on until both streams
// have ended or the time is up; otherwise it makes one pass without waiting.
void ChildProcess::drain(bool block_until_eof, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    bool out_open = true;
    bool err_open = true;
    while (out_open || err_open) {
        pollfd fds[2] = {{m_out_fd, POLLIN, 0}, {m_err_fd, POLLIN, 0}};
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return;
        if (poll(fds, 2, block_until_eof ? static_cast<int>(left.count()) : 0) <= 0)
            return;
        char buffer[4096];
        for (int i = 0; i < 2; ++i) {
            // POLLHUP counts too: a closed pipe with nothing left in it may report just that, and
            // the read() that returns 0 is what marks the stream as ended.
            if (!(fds[i].revents & (POLLIN | POLLHUP)))
                continue;
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                (i == 0 ? m_out : m_err).append(buffer, static_cast<std::size_t>(n));
            } else if (n == 0) {
                (i == 0 ? out_open : err_open) = false;
            }
        }
        if (!block_until_eof)
            return;
    }
}

// Searches everything captured so far, so text split over two reads is found and text from before
// the call matches at once.
bool ChildProcess::wait_for_output(const std::string& text, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
        drain(true, std::chrono::milliseconds(50));
        if (m_out.find(text) != std::string::npos)
            return true;
        int status = 0;
        if (!m_status && waitpid(m_pid, &status, WNOHANG) == m_pid) {
            // Kept for finish() and the destructor, as a second waitpid() could not fetch the
            // status again.
            m_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        if (m_status) {
            // The last output may still sit in the pipe when the process has gone, so it is read
            // before the final answer.
            drain(true, std::chrono::milliseconds(200));
            return m_out.find(text) != std::string::npos;
        }
    }
    return false;
}

void ChildProcess::send_signal(int signal) {
    kill(m_pid, signal);
}

void ChildProcess::send_signal_to_group(int signal) {
    // A negative pid addresses the process group with that id.
    kill(-m_pid, signal);
}

ProcessResult ChildProcess::finish(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (!m_status) {
        drain(true, std::chrono::milliseconds(50));
        int status = 0;
        if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
            // An exit with status 3 gives 3, death by a signal gives -1.
            m_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        } else if (Clock::now() > deadline) {
            kill(m_pid, SIGKILL);
            // May block, because SIGKILL cannot be caught or ignored and the end is certain.
            waitpid(m_pid, &status, 0);
            m_status = -1;
        }
    }
    // The time is bounded because a process started by the child can hold the pipes open after the
    // child itself has ended.
    drain(true, std::chrono::milliseconds(500));
    return ProcessResult{*m_status, m_out, m_err};
}

ProcessResult run_process(const std::string& program,
                          const std::map<std::string, std::string>& environment,
                          std::chrono::milliseconds timeout) {
    ChildProcess child(program, environment);
    return child.finish(timeout);
}

int free_port() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free port; getsockname() then tells which one it took, in
    // network byte order.
    address.sin_port = 0;
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

}  // namespace pennrix::testing
