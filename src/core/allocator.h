// How the process's heap treats freed memory.
#pragma once

namespace pennrix::core {

// Keeps freed heap memory for the next request instead of handing it back to the system at once.
// A page's work allocates and frees a few megabytes; with the allocator's defaults every request
// gave them back and took them again, and each page taken anew costs a page fault (which
// dominated the profile of the larger pages). Call once at the start of the process.
void keep_freed_memory_for_reuse();

}  // namespace pennrix::core
