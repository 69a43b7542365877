// Work handed to a thread of its own while the caller goes on: the jobs run one after another,
// each writes bytes, and the caller takes the bytes back in the jobs' order on its own thread
// (for outputs that may only be called there, like a response being streamed).
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace pennrix::core {

class OrderedWork {
  public:
    // Writes the job's bytes into `out` (empty, perhaps with capacity left from earlier bytes).
    using Job = std::function<void(std::string& out)>;

    // At most `max_in_flight` jobs wait or run at a time; add() waits for room beyond that.
    explicit OrderedWork(std::size_t max_in_flight);
    // Drops the jobs that have not started and waits for the running one before the thread ends.
    ~OrderedWork();
    OrderedWork(const OrderedWork&) = delete;
    OrderedWork& operator=(const OrderedWork&) = delete;

    // Queues the job, first waiting until fewer than `max_in_flight` jobs wait or run.
    void add(Job job);
    // The bytes of the jobs finished since the last call, in order (a job that wrote nothing
    // gives an empty text); with `all`, first waits until every job added is finished. Rethrows
    // what a job threw; the jobs after it are dropped.
    std::deque<std::string> finished(bool all);
    // Drops the jobs that have not started and every text not yet taken; the running job's
    // bytes are dropped too.
    void drop_all();
    // A taken text whose buffer the next jobs may write into.
    void give_back(std::string text);

  private:
    void run();
    std::size_t in_flight() const { return m_jobs.size() + (m_busy ? 1 : 0); }

    struct Queued {
        Job job;
        std::uint64_t generation;  // drop_all() drops the bytes of every earlier generation
    };

    const std::size_t m_max_in_flight;
    std::mutex m_mutex;
    std::condition_variable m_work;  // a job came, or the work is ending
    std::condition_variable m_done;  // a job finished or failed
    std::deque<Queued> m_jobs;
    std::deque<std::string> m_finished;
    std::vector<std::string> m_spare;  // buffers given back
    std::exception_ptr m_failure;
    std::uint64_t m_generation = 0;
    bool m_busy = false;
    bool m_stopping = false;
    std::thread m_thread;  // last: starts once everything above exists
};

}  // namespace pennrix::core
