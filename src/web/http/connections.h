// The server's connections as sockets: each request gets an overall deadline, so slow clients
// (a byte now and then, headers that never end) cannot hold the connection threads, and a
// connection can be cut off after a request that broke its framing.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

namespace pennrix::web {

class Connections {
  public:
    explicit Connections(std::chrono::milliseconds request_deadline);
    ~Connections();  // stops the watch; call after the server has stopped
    Connections(const Connections&) = delete;
    Connections& operator=(const Connections&) = delete;

    // The local port of the server whose connections are watched (known after binding).
    void set_port(int port);
    // Called on the accepting thread right after a connection was accepted, with the job that
    // serves it: finds the new socket and gives the job wrapped so that the connection is watched
    // while it runs.
    std::function<void()> watch(std::function<void()> job);

    // On the thread serving a connection: its handler runs (no deadline while our own code
    // works), and the next deadline starts now (the response is being written, or the client's
    // next request is awaited).
    static void pause_deadline();
    static void restart_deadline();
    // On the thread serving a connection: nothing after the current request may be read from it.
    static void end_after_response();
    // Called once a response is written: ends the connection when asked to, else starts the
    // deadline of the client's next request.
    static void response_written();

    struct Entry;  // one watched connection

  private:
    std::shared_ptr<Entry> find_new_socket();
    void run_watch();

    const std::chrono::milliseconds m_deadline;
    int m_port = 0;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    std::map<unsigned long, std::shared_ptr<Entry>> m_live;  // by socket inode
    std::thread m_watch;
};

}  // namespace pennrix::web
