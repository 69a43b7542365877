// TCP probes of the local port: the second-instance check and the readiness wait.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "web/http/server.h"

namespace pennrix::web {

namespace {

constexpr std::chrono::milliseconds PROBE_TIMEOUT{500};
constexpr std::chrono::milliseconds PROBE_PAUSE{200};

bool try_connect(int port, std::chrono::milliseconds timeout) {
    // Without the range check the cast below would wrap, so 65537 would probe port 1.
    if (port <= 0 || port > 65535)
        return false;
    // Non-blocking, so connect returns at once and poll can bound the wait.
    const int sock = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (sock < 0)
        return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool connected = ::connect(sock, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    if (!connected && errno == EINPROGRESS) {
        pollfd waiting{sock, POLLOUT, 0};
        // poll also reports a refused connection as ready, so SO_ERROR decides; a timeout (0) or
        // an interrupted poll (-1) counts as not connected.
        if (::poll(&waiting, 1, static_cast<int>(timeout.count())) == 1) {
            int error = 0;
            socklen_t length = sizeof error;
            connected =
                ::getsockopt(sock, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
        }
    }
    ::close(sock);
    return connected;
}

}  // namespace

bool port_in_use(int port) {
    return try_connect(port, PROBE_TIMEOUT);
}

bool wait_until_reachable(int port, std::chrono::milliseconds deadline) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    // The deadline is checked only after a failed probe and a pause, so even a zero deadline gets
    // one probe. With 300 ms and instant refusals, probes run at about 0 and 200 ms and false
    // comes at about 400 ms.
    while (true) {
        if (try_connect(port, PROBE_TIMEOUT))
            return true;
        std::this_thread::sleep_for(PROBE_PAUSE);
        if (std::chrono::steady_clock::now() >= end)
            return false;
    }
}

}  // namespace pennrix::web
