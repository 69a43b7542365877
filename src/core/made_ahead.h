// Pieces made ahead on a few threads of their own while the caller works on the one before, and
// taken by the caller in order. Worker w makes pieces w, w + workers, ...; one more piece than
// there are workers exists at a time, each reused: while the caller holds one, the workers fill
// the others.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace pennrix::core {

template <class Piece>
class MadeAhead {
  public:
    // On the caller's thread, before piece `index` is made into `piece` (for what should live in
    // the caller's heap, like the room the piece will need).
    using Prepare = std::function<void(std::size_t index, Piece& piece)>;
    // On worker `worker`'s thread: makes piece `index` into `piece`.
    using Make = std::function<void(std::size_t index, std::size_t worker, Piece& piece)>;

    MadeAhead(std::size_t count, std::size_t workers, Prepare prepare, Make make)
        : m_count(count),
          m_workers(workers == 0 ? 1 : workers),
          m_prepare(std::move(prepare)),
          m_make(std::move(make)),
          m_slots(m_workers + 1) {
        for (std::size_t i = 0; i < m_slots.size() && i < m_count; ++i) {
            m_prepare(i, m_slots[i].piece);
            m_slots[i].state = State::free;
            m_slots[i].index = i;
        }
        m_threads.reserve(m_workers);
        try {
            for (std::size_t worker = 0; worker < m_workers; ++worker)
                m_threads.emplace_back([this, worker] { run(worker); });
        } catch (...) {
            stop();
            throw;
        }
    }
    // Stops once the pieces being made are done.
    ~MadeAhead() { stop(); }
    MadeAhead(const MadeAhead&) = delete;
    MadeAhead& operator=(const MadeAhead&) = delete;

    // The next piece (0, 1, 2, ...; fewer than `count`), once made; the piece taken before goes
    // back for reuse. Rethrows what its making threw; after that, no more pieces may be taken
    // (the worker that failed makes none).
    Piece& next() {
        std::unique_lock lock(m_mutex);
        if (m_taken > 0) {
            // The one given back holds the piece one round of slots on.
            Slot& returned = m_slots[(m_taken - 1) % m_slots.size()];
            const std::size_t again = m_taken - 1 + m_slots.size();
            if (again < m_count) {
                lock.unlock();
                m_prepare(again, returned.piece);
                lock.lock();
                returned.state = State::free;
                returned.index = again;
                m_changed.notify_all();
            } else {
                returned.state = State::unused;
            }
        }
        Slot& slot = m_slots[m_taken % m_slots.size()];
        m_changed.wait(lock, [&] {
            return slot.index == m_taken &&
                   (slot.state == State::made || slot.state == State::failed);
        });
        ++m_taken;
        if (slot.state == State::failed)
            std::rethrow_exception(slot.failure);
        slot.state = State::taken;
        return slot.piece;
    }

  private:
    enum class State { unused, free, made, failed, taken };
    struct Slot {
        Piece piece;
        State state = State::unused;
        std::size_t index = 0;  // the piece it holds or is free for
        std::exception_ptr failure;
    };

    void run(std::size_t worker) {
        for (std::size_t index = worker; index < m_count; index += m_workers) {
            Slot& slot = m_slots[index % m_slots.size()];
            {
                std::unique_lock lock(m_mutex);
                m_changed.wait(lock, [&] {
                    return m_stopping || (slot.state == State::free && slot.index == index);
                });
                if (m_stopping)
                    return;
            }
            std::exception_ptr failure;
            try {
                m_make(index, worker, slot.piece);
            } catch (...) {
                failure = std::current_exception();
            }
            {
                std::lock_guard lock(m_mutex);
                slot.failure = failure;
                slot.state = failure ? State::failed : State::made;
            }
            m_changed.notify_all();
            if (failure)
                return;
        }
    }

    void stop() {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_changed.notify_all();
        for (std::thread& thread : m_threads) {
            if (thread.joinable())
                thread.join();
        }
    }

    const std::size_t m_count;
    const std::size_t m_workers;
    const Prepare m_prepare;
    const Make m_make;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Slot> m_slots;
    std::size_t m_taken = 0;  // pieces taken by the caller so far
    bool m_stopping = false;
    std::vector<std::thread> m_threads;  // last: start once everything above exists
};

}  // namespace pennrix::core
