// The progress record of the one-click update, shared by the update thread, its exit timer and
// every request that shows the progress; one lock guards it.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

namespace pennrix::maintenance {

class UpdateProgress {
  public:
    // A copy with "phase", "version", "done", "total" and, after a failure, "error".
    nlohmann::ordered_json snapshot() const;
    // Starts a new run when none is going on ("idle" or "error"): the record is emptied and set
    // to "download" with the version. False, and nothing changed, while a run is going on.
    bool try_start(const std::string& version);
    void set_phase(const std::string& phase);
    void start_download(std::uint64_t total);
    void set_done(std::uint64_t done);
    void fail(const std::string& message);
    // Sees a copy of the record after every change, in order (tests follow a run with it).
    void set_listener(std::function<void(const nlohmann::ordered_json&)> listener);

  private:
    // Call with the lock held.
    void changed();

    mutable std::mutex m_mutex;
    std::function<void(const nlohmann::ordered_json&)> m_listener;
    nlohmann::ordered_json m_record = {{"phase", "idle"}};
};

// The one record of this process.
UpdateProgress& update_progress();

}  // namespace pennrix::maintenance
