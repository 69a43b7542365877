#include "web/http/connections.h"

#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <string>

namespace pennrix::web {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto NO_DEADLINE = Clock::time_point::max();
constexpr std::chrono::milliseconds WATCH_INTERVAL{100};

int local_port(int fd) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        address.sin_family != AF_INET) {
        return -1;
    }
    return ntohs(address.sin_port);
}

bool is_connected(int fd) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    return ::getpeername(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0;
}

}  // namespace

struct Connections::Entry {
    Entry(int server_fd, int fd, std::chrono::milliseconds length)
        : server_fd(server_fd), fd(fd), length(length) {}
    ~Entry() { ::close(fd); }
    Entry(const Entry&) = delete;
    Entry& operator=(const Entry&) = delete;

    // The descriptor the server reads from and closes.
    const int server_fd;
    // A second descriptor of the connection's socket: it keeps the socket (and its inode) ours
    // until the entry goes, whenever the server closes its own descriptor.
    const int fd;
    const std::chrono::milliseconds length;
    unsigned long inode = 0;
    std::atomic<Clock::time_point> deadline = NO_DEADLINE;
    bool cut = false;
    bool end_after_response = false;  // only touched on the connection's own thread
};

namespace {

// The connection the current thread serves.
thread_local std::shared_ptr<Connections::Entry> t_entry;

}  // namespace

Connections::Connections(std::chrono::milliseconds request_deadline)
    : m_deadline(request_deadline), m_watch([this] { run_watch(); }) {}

Connections::~Connections() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_watch.join();
}

void Connections::set_port(int port) {
    std::lock_guard lock(m_mutex);
    m_port = port;
}

// The socket accepted last is the one connected to our port that is not watched yet. Sockets
// get rising inode numbers, so of several candidates (a connection whose end is not yet
// recorded) the newest is taken.
std::shared_ptr<Connections::Entry> Connections::find_new_socket() {
    DIR* folder = ::opendir("/proc/self/fd");
    if (folder == nullptr)
        return nullptr;
    int best_fd = -1;
    unsigned long best_inode = 0;
    std::lock_guard lock(m_mutex);
    while (const dirent* item = ::readdir(folder)) {
        const int fd = std::atoi(item->d_name);
        struct stat info {};
        if (fd <= 2 || fd == ::dirfd(folder) || ::fstat(fd, &info) != 0 || !S_ISSOCK(info.st_mode))
            continue;
        const unsigned long inode = static_cast<unsigned long>(info.st_ino);
        if (inode <= best_inode || m_live.contains(inode))
            continue;
        if (local_port(fd) == m_port && is_connected(fd)) {
            best_fd = fd;
            best_inode = inode;
        }
    }
    ::closedir(folder);
    if (best_fd < 0)
        return nullptr;
    const int copy = ::fcntl(best_fd, F_DUPFD_CLOEXEC, 3);
    if (copy < 0)
        return nullptr;
    auto entry = std::make_shared<Entry>(best_fd, copy, m_deadline);
    entry->inode = best_inode;
    entry->deadline = Clock::now() + m_deadline;
    m_live.emplace(best_inode, entry);
    return entry;
}

std::function<void()> Connections::watch(std::function<void()> job) {
    auto entry = find_new_socket();
    if (entry)
        m_wake.notify_all();
    return [this, entry, job = std::move(job)] {
        t_entry = entry;
        job();
        t_entry.reset();
        if (entry) {
            std::lock_guard lock(m_mutex);
            m_live.erase(entry->inode);
        }
    };
}

void Connections::pause_deadline() {
    if (auto* entry = t_entry.get())
        entry->deadline = NO_DEADLINE;
}

void Connections::restart_deadline() {
    if (auto* entry = t_entry.get())
        entry->deadline = Clock::now() + entry->length;
}

void Connections::end_after_response() {
    if (auto* entry = t_entry.get())
        entry->end_after_response = true;
}

void Connections::response_written() {
    auto* entry = t_entry.get();
    if (entry && entry->end_after_response) {
        // The response is out. Bytes the client sent meanwhile are still queued on the socket
        // (a shutdown does not drop them), so the server's descriptor is swapped for a socket
        // that is not connected: the server's next read fails and it closes the connection
        // without ever parsing them. We are on the connection's own thread, so nothing reads
        // the descriptor while it is swapped.
        const int blank = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (blank >= 0) {
            ::dup2(blank, entry->server_fd);
            ::close(blank);
        }
        ::shutdown(entry->fd, SHUT_RDWR);
        return;
    }
    restart_deadline();
}

void Connections::run_watch() {
    std::unique_lock lock(m_mutex);
    while (!m_stopping) {
        m_wake.wait_for(lock, WATCH_INTERVAL);
        const auto now = Clock::now();
        for (auto& [inode, entry] : m_live) {
            if (!entry->cut && entry->deadline.load() <= now) {
                // Reading and writing fail at once; the server then closes the connection.
                ::shutdown(entry->fd, SHUT_RDWR);
                entry->cut = true;
            }
        }
    }
}

}  // namespace pennrix::web
