#include "db/data_gate.h"

namespace pennrix::db {

DataGate::Pass::Pass(DataGate& gate, Access access) : m_gate(gate), m_access(access) {
    std::unique_lock lock(gate.m_mutex);
    if (access == Access::Shared) {
        gate.m_changed.wait(lock,
                            [&gate] { return !gate.m_exclusive && gate.m_exclusive_waiting == 0; });
        ++gate.m_shared;
        return;
    }
    ++gate.m_exclusive_waiting;
    gate.m_changed.wait(lock, [&gate] { return !gate.m_exclusive && gate.m_shared == 0; });
    --gate.m_exclusive_waiting;
    gate.m_exclusive = true;
}

DataGate::Pass::~Pass() {
    {
        std::lock_guard lock(m_gate.m_mutex);
        if (m_access == Access::Shared)
            --m_gate.m_shared;
        else
            m_gate.m_exclusive = false;
    }
    m_gate.m_changed.notify_all();
}

DataGate& data_gate() {
    static DataGate gate;
    return gate;
}

}  // namespace pennrix::db
