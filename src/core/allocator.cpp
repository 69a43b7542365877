#include "core/allocator.h"

#include <malloc.h>

namespace pennrix::core {

namespace {

constexpr int MEGABYTE = 1024 * 1024;

}  // namespace

void keep_freed_memory_for_reuse() {
    // Up to this much free memory stays at the top of a heap; more is returned.
    mallopt(M_TRIM_THRESHOLD, 64 * MEGABYTE);
    // Each growth of a heap asks for this much more, so growing is rare.
    mallopt(M_TOP_PAD, 16 * MEGABYTE);
    // Blocks below this size come from the heap (and are reused), larger ones are mapped apart.
    mallopt(M_MMAP_THRESHOLD, 32 * MEGABYTE);
}

}  // namespace pennrix::core
