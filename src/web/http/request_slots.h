// The request workers as slots: at most so many handlers run at once, on the I/O threads that
// have more threads than slots, so reading and writing go on while every slot is busy. A handler
// that finds no free slot waits in line and runs as soon as one is let go, on its own connection's
// I/O thread.
#pragma once

#include <deque>
#include <functional>
#include <mutex>

#include <boost/asio/any_io_executor.hpp>

namespace pennrix::web {

class RequestSlots {
  public:
    explicit RequestSlots(int slots) : m_free(slots) {}

    // Runs `work` in a slot and then, with the slot let go, `then`: now, on this thread, when a
    // slot is free; else later, on `executor`.
    void run(boost::asio::any_io_executor executor, std::function<void()> work,
             std::function<void()> then);

  private:
    struct Job {
        boost::asio::any_io_executor executor;
        std::function<void()> work;
        std::function<void()> then;
    };
    void run_in_slot(Job& job);

    std::mutex m_mutex;
    int m_free;
    std::deque<Job> m_waiting;
};

}  // namespace pennrix::web
