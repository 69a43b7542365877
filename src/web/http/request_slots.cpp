#include "web/http/request_slots.h"

#include <optional>

#include <boost/asio/post.hpp>

namespace pennrix::web {

void RequestSlots::run(boost::asio::any_io_executor executor, std::function<void()> work,
                       std::function<void()> then) {
    Job job{std::move(executor), std::move(work), std::move(then)};
    {
        std::lock_guard lock(m_mutex);
        if (m_free == 0) {
            m_waiting.push_back(std::move(job));
            return;
        }
        --m_free;
    }
    run_in_slot(job);
}

// After the work the slot goes straight to the job that waited longest.
void RequestSlots::run_in_slot(Job& job) {
    job.work();
    std::optional<Job> next;
    {
        std::lock_guard lock(m_mutex);
        if (m_waiting.empty()) {
            ++m_free;
        } else {
            next = std::move(m_waiting.front());
            m_waiting.pop_front();
        }
    }
    if (next) {
        auto executor = next->executor;
        boost::asio::post(executor,
                          [this, next = std::move(*next)]() mutable { run_in_slot(next); });
    }
    job.then();
}

}  // namespace pennrix::web
