#include "platform/memory.h"

#include <QCoreApplication>
#include <QThreadPool>
#include <QTimer>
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

void trimHeapSoon() {
#if defined(__GLIBC__)
    static int latest = 0;
    if (!QCoreApplication::instance()) return;
    const int call = ++latest;
    QTimer::singleShot(1000, QCoreApplication::instance(), [call] {
        if (call != latest) return; // a later call trims
        // It walks every arena under its lock: on a pool thread the GUI thread only waits when it
        // allocates from the arena being trimmed.
        QThreadPool::globalInstance()->start([] { malloc_trim(0); });
    });
#endif
}

} // namespace velmoro::Memory
