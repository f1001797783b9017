#include "platform/memory.h"

#include <QtGlobal>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace velmoro::Memory {

void tuneAllocator() {
#if defined(__GLIBC__)
    // Environment tunables (GLIBC_TUNABLES) set by a user still win: mallopt runs after them, so
    // only apply ours when none are given.
    if (qEnvironmentVariableIsSet("GLIBC_TUNABLES") || qEnvironmentVariableIsSet("MALLOC_ARENA_MAX")) return;
    mallopt(M_ARENA_MAX, 4);
    // A fixed threshold also stops glibc from raising it after the first large free, which is
    // what let decoded frames and demuxer packets settle in the heap.
    mallopt(M_MMAP_THRESHOLD, 512 * 1024);
#endif
}

} // namespace velmoro::Memory
