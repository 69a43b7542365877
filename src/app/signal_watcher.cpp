#include "app/signal_watcher.h"

#include <pthread.h>

namespace pennrix::app {

sigset_t block_stop_signals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    return signals;
}

SignalWatcher::SignalWatcher(const sigset_t& signals, std::function<void()> on_signal)
    : m_signals(signals), m_on_signal(std::move(on_signal)) {
    m_thread = std::thread([this] {
        int received = 0;
        sigwait(&m_signals, &received);
        if (!m_ending)
            m_on_signal();
    });
}

SignalWatcher::~SignalWatcher() {
    m_ending = true;
    // Wakes the waiting thread with a signal meant for it alone; a thread that already took a
    // signal and ended leaves this one pending on a thread that is gone, where it is discarded.
    pthread_kill(m_thread.native_handle(), SIGTERM);
    m_thread.join();
}

}  // namespace pennrix::app
