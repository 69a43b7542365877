// The request workers as slots: at most so many handlers run at once, on the I/O threads that
// have more threads than slots, so reading and writing go on while every slot is busy. A handler
// that finds no free slot waits in line and runs as soon as one is let go.
#pragma once

#include <deque>
#include <functional>
#include <mutex>

#include <boost/asio/io_context.hpp>

namespace pennrix::web {

class RequestSlots {
  public:
    RequestSlots(int slots, boost::asio::io_context& io) : m_free(slots), m_io(io) {}

    // Runs `work` in a slot and then, with the slot let go, `then`: now, on this thread, when a
    // slot is free; else later, on an I/O thread.
    void run(std::function<void()> work, std::function<void()> then);

  private:
    std::mutex m_mutex;
    int m_free;
    struct Job {
        std::function<void()> work;
        std::function<void()> then;
    };
    void run_in_slot(Job& job);

    std::deque<Job> m_waiting;
    boost::asio::io_context& m_io;
};

}  // namespace pennrix::web
