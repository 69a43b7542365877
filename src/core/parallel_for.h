// Independent pieces of work spread over a few threads.
#pragma once

#include <cstddef>
#include <functional>

namespace pennrix::core {

// Runs work(i) for every i in [0, count) on up to `threads` threads, the caller's among them;
// index 0 runs on the caller's thread (for what belongs to it, like its connection), and each
// thread takes the next index when it is done with one. Returns once every thread has ended,
// rethrowing the first failure (the indices not yet taken are then left).
void for_each_in_parallel(std::size_t count, std::size_t threads,
                          const std::function<void(std::size_t index)>& work);

// The threads worth giving one large computation beside the caller's: what the machine has, a
// core left for the rest, at most `most`, at least one.
std::size_t helper_threads(std::size_t most);

}  // namespace pennrix::core
