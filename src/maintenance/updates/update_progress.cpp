/*
 * Keeps one JSON record of the running update, read and changed under a single mutex. Each change
 * calls the listener while the lock is still held, which keeps the calls in order; a listener must
 * therefore not call back into the same object, since the mutex is not recursive.
 */
#include "maintenance/updates/update_progress.h"

namespace pennrix::maintenance {

nlohmann::ordered_json UpdateProgress::snapshot() const {
    std::lock_guard lock(m_mutex);
    return m_record;
}

// Test and reset happen under one lock, so of two simultaneous requests only one gets true.
bool UpdateProgress::try_start(const std::string& version) {
    std::lock_guard lock(m_mutex);
    const std::string phase = m_record.value("phase", "idle");
    if (phase != "idle" && phase != "error")
        return false;
    // Replacing the whole record also drops the "error" of an earlier run.
    m_record = {{"phase", "download"}, {"version", version}, {"done", 0}, {"total", 0}};
    changed();
    return true;
}

void UpdateProgress::set_phase(const std::string& phase) {
    std::lock_guard lock(m_mutex);
    m_record["phase"] = phase;
    changed();
}

void UpdateProgress::start_download(std::uint64_t total) {
    std::lock_guard lock(m_mutex);
    m_record["phase"] = "download";
    m_record["done"] = 0;
    m_record["total"] = total;
    changed();
}

void UpdateProgress::set_done(std::uint64_t done) {
    std::lock_guard lock(m_mutex);
    m_record["done"] = done;
    changed();
}

// Version and byte counts stay as they were, and the "error" phase lets try_start begin again.
void UpdateProgress::fail(const std::string& message) {
    std::lock_guard lock(m_mutex);
    m_record["phase"] = "error";
    m_record["error"] = message;
    changed();
}

void UpdateProgress::set_listener(std::function<void(const nlohmann::ordered_json&)> listener) {
    std::lock_guard lock(m_mutex);
    m_listener = std::move(listener);
}

void UpdateProgress::changed() {
    if (m_listener)
        m_listener(m_record);
}

UpdateProgress& update_progress() {
    static UpdateProgress progress;
    return progress;
}

}  // namespace pennrix::maintenance
