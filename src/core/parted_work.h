// Batches of work handed to a few threads by part while the caller goes on producing the next
// ones: every batch of one part is worked on by the same thread, in the order it was added. For
// work whose state is split by part (the sums of some subjects each), so that no two threads
// ever touch the same state and none needs a lock.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace pennrix::core {

// `Batch` is a container: a batch worked on is cleared and kept for spare(), so no more batches
// are ever made than are filled, waiting or being worked on at one time.
template <class Batch>
class PartedWork {
  public:
    using Work = std::function<void(std::size_t part, Batch& batch)>;

    // `parts` threads (at least one); at most `max_waiting` batches of a part wait for its
    // thread, add() waits for room beyond that.
    PartedWork(std::size_t parts, std::size_t max_waiting, Work work)
        : m_max_waiting(max_waiting == 0 ? 1 : max_waiting),
          m_work(std::move(work)),
          m_parts(parts == 0 ? 1 : parts) {
        m_threads.reserve(m_parts.size());
        try {
            for (std::size_t part = 0; part < m_parts.size(); ++part)
                m_threads.emplace_back([this, part] { run(part); });
        } catch (...) {
            stop();
            throw;
        }
    }
    // Drops the batches that wait and waits for the ones being worked on.
    ~PartedWork() { stop(); }
    PartedWork(const PartedWork&) = delete;
    PartedWork& operator=(const PartedWork&) = delete;

    std::size_t parts() const { return m_parts.size(); }

    // Queues the batch for its part's thread. Rethrows what the work threw on any thread; from
    // then on nothing more is worked on.
    void add(std::size_t part, Batch batch) {
        Part& queue = m_parts.at(part);
        bool wake = false;
        {
            std::unique_lock lock(m_mutex);
            m_room.wait(lock, [&] { return m_failure || queue.waiting.size() < m_max_waiting; });
            if (m_failure)
                std::rethrow_exception(m_failure);
            queue.waiting.push_back(std::move(batch));
            wake = queue.idle;
        }
        // Waking a thread costs more than a batch's handing over; only a waiting one is woken.
        if (wake)
            queue.work.notify_one();
    }

    // A batch made ahead for spare() to hand out (on the thread whose heap should hold it).
    void give_spare(Batch batch) {
        std::lock_guard lock(m_mutex);
        m_spare.push_back(std::move(batch));
    }

    // A batch already worked on or given, empty, for filling again; a new one when there is
    // none.
    Batch spare() {
        std::lock_guard lock(m_mutex);
        if (m_spare.empty())
            return Batch{};
        Batch batch = std::move(m_spare.back());
        m_spare.pop_back();
        return batch;
    }

    // Waits until every batch added has been worked on and the threads have ended; rethrows
    // what the work threw.
    void finish() {
        close();
        join();
        if (m_failure)
            std::rethrow_exception(m_failure);
    }

  private:
    struct Part {
        std::deque<Batch> waiting;
        std::condition_variable work;  // a batch came, the work failed, or it is closing
        bool idle = false;             // its thread waits on `work`
    };

    void run(std::size_t part) {
        Part& queue = m_parts[part];
        std::unique_lock lock(m_mutex);
        for (;;) {
            queue.idle = true;
            queue.work.wait(lock, [&] { return m_failure || m_closed || !queue.waiting.empty(); });
            queue.idle = false;
            if (m_failure || queue.waiting.empty())
                return;  // failed, dropped, or closed with nothing left
            const bool was_full = queue.waiting.size() >= m_max_waiting;
            Batch batch = std::move(queue.waiting.front());
            queue.waiting.pop_front();
            lock.unlock();
            if (was_full)
                m_room.notify_all();  // producers of other parts wait here too
            std::exception_ptr failure;
            try {
                m_work(part, batch);
            } catch (...) {
                failure = std::current_exception();
            }
            batch.clear();
            lock.lock();
            if (failure && !m_failure)
                m_failure = failure;
            if (!failure)
                m_spare.push_back(std::move(batch));
            if (failure) {
                lock.unlock();
                wake_all();
                return;
            }
        }
    }

    void close(bool drop = false) {
        {
            std::lock_guard lock(m_mutex);
            m_closed = true;
            for (Part& part : m_parts) {
                if (drop)
                    part.waiting.clear();
            }
        }
        wake_all();
    }

    void wake_all() {
        for (Part& part : m_parts)
            part.work.notify_all();
        m_room.notify_all();
    }

    void stop() {
        close(true);
        join();
    }

    void join() {
        for (std::thread& thread : m_threads) {
            if (thread.joinable())
                thread.join();
        }
    }

    const std::size_t m_max_waiting;
    const Work m_work;
    std::mutex m_mutex;
    std::condition_variable m_room;  // a full part's batch was taken, or the work failed
    std::vector<Part> m_parts;
    std::vector<Batch> m_spare;
    std::exception_ptr m_failure;
    bool m_closed = false;
    std::vector<std::thread> m_threads;  // last: the threads start once everything above exists
};

}  // namespace pennrix::core
