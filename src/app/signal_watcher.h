// Ctrl+C, SIGTERM and a closed terminal (SIGHUP), taken by one thread of their own.
#pragma once

#include <signal.h>

#include <atomic>
#include <functional>
#include <thread>

namespace pennrix::app {

// Blocks the stop signals in the calling thread. Call it before any other thread starts:
// threads inherit the mask, so only a SignalWatcher ever receives these signals and none of
// them ends the process abruptly.
sigset_t block_stop_signals();

// Waits on its own thread for one of the blocked stop signals and then runs the action once.
// Its end also ends the thread, so the action can never run on a server that no longer exists:
// declare the watcher after what its action uses.
class SignalWatcher {
  public:
    SignalWatcher(const sigset_t& signals, std::function<void()> on_signal);
    ~SignalWatcher();
    SignalWatcher(const SignalWatcher&) = delete;
    SignalWatcher& operator=(const SignalWatcher&) = delete;

  private:
    sigset_t m_signals;
    std::function<void()> m_on_signal;
    std::atomic<bool> m_ending = false;
    std::thread m_thread;
};

}  // namespace pennrix::app
