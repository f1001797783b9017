#pragma once

namespace velmoro::Memory {
// Called first thing in main, before any thread starts. Decoders on many threads free large
// buffers that glibc's default allocator keeps per thread arena and rarely gives back: over an
// hour of episodes the process grew by half while the memory in use stayed flat. Fewer arenas
// and a fixed threshold above which buffers are mapped (and unmapped when freed) keep it flat.
void tuneAllocator();

// After a large free (a player gone, a clip replaced in a player): the heap's free pages go
// back to the system a second after the last such call (a run of swipes trims once). The
// allocator keeps them otherwise: the short-drama swipe's engines left 30-40 MB held and unused.
// GUI thread.
void trimHeapSoon();
} // namespace velmoro::Memory
