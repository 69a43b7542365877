// How the process's heap gives freed memory back to the system.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace pennrix::core {

// Call once at the start of the process, before any thread: a bounded number of heaps (arenas),
// about one per thread that serves requests, instead of glibc's eight per processor core, so that
// few heaps hold memory no request of the moment is using; and fixed, small limits for the free
// memory kept at the top of a heap and for blocks served from the heaps.
void configure_heap();

// Called when a piece of work (a request) is done that may have grown the heap.
void note_heap_work();

// Gives the free memory of every heap back to the system (malloc_trim) once no work was noted
// for one to two `idle` intervals: after a large download the process shrinks back while the
// teacher reads, and a burst of page views pays nothing for it. The interval is shorter than a
// large download, because requests run on several threads with a heap each: downloads one after
// the other would otherwise each leave their memory in another heap until the next pause.
// Stops when destroyed.
class IdleHeapTrimmer {
  public:
    explicit IdleHeapTrimmer(std::chrono::milliseconds idle = std::chrono::milliseconds(200));
    ~IdleHeapTrimmer();
    IdleHeapTrimmer(const IdleHeapTrimmer&) = delete;
    IdleHeapTrimmer& operator=(const IdleHeapTrimmer&) = delete;

  private:
    void run();

    const std::chrono::milliseconds m_idle;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    std::thread m_thread;
};

}  // namespace pennrix::core
