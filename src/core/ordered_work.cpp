#include "core/ordered_work.h"

#include <utility>

namespace pennrix::core {

OrderedWork::OrderedWork(std::size_t max_in_flight)
    : m_max_in_flight(max_in_flight == 0 ? 1 : max_in_flight), m_thread([this] { run(); }) {}

OrderedWork::~OrderedWork() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_jobs.clear();
    }
    m_work.notify_one();
    m_thread.join();
}

void OrderedWork::add(Job job) {
    {
        std::unique_lock lock(m_mutex);
        m_done.wait(lock, [&] { return m_failure || in_flight() < m_max_in_flight; });
        if (m_failure)
            std::rethrow_exception(m_failure);
        m_jobs.push_back({std::move(job), m_generation});
    }
    m_work.notify_one();
}

std::deque<std::string> OrderedWork::finished(bool all) {
    std::unique_lock lock(m_mutex);
    if (all)
        m_done.wait(lock, [&] { return m_failure || in_flight() == 0; });
    if (m_failure)
        std::rethrow_exception(m_failure);
    return std::exchange(m_finished, {});
}

void OrderedWork::drop_all() {
    std::lock_guard lock(m_mutex);
    m_jobs.clear();
    m_finished.clear();
    ++m_generation;
}

void OrderedWork::give_back(std::string text) {
    std::lock_guard lock(m_mutex);
    if (m_spare.size() <= m_max_in_flight)
        m_spare.push_back(std::move(text));
}

void OrderedWork::run() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_work.wait(lock, [&] { return m_stopping || (!m_jobs.empty() && !m_failure); });
        if (m_stopping)
            return;
        Job job = std::move(m_jobs.front().job);
        const std::uint64_t generation = m_jobs.front().generation;
        m_jobs.pop_front();
        std::string out;
        if (!m_spare.empty()) {
            out = std::move(m_spare.back());
            m_spare.pop_back();
            out.clear();
        }
        m_busy = true;
        lock.unlock();
        std::exception_ptr failure;
        try {
            job(out);
        } catch (...) {
            failure = std::current_exception();
        }
        job = nullptr;  // whatever the job holds goes before the caller hears it is done
        lock.lock();
        m_busy = false;
        if (failure) {
            m_failure = failure;
            m_jobs.clear();
        } else if (generation == m_generation) {
            m_finished.push_back(std::move(out));
        }
        m_done.notify_one();
    }
}

}  // namespace pennrix::core
