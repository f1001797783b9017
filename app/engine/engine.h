#pragma once

namespace velmoro {

// Process-wide preparation of the playback engine, before any player is created.
class Engine {
public:
    static void initialize();
};

} // namespace velmoro
