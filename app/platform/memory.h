#pragma once

namespace velmoro::Memory {
// Called first thing in main, before any thread starts. Decoders on many threads free large
// buffers that glibc's default allocator keeps per thread arena and rarely gives back: over an
// hour of episodes the process grew by half while the memory in use stayed flat. Fewer arenas
// and a fixed threshold above which buffers are mapped (and unmapped when freed) keep it flat.
void tuneAllocator();
} // namespace velmoro::Memory
