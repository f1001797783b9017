#pragma once

#include <memory>

namespace velmoro {

class Player;

// Process-wide preparation of the playback engine, before any player is created.
class Engine {
public:
    static void initialize();
    // A player with the default configuration and its video output (libmpv).
    static std::unique_ptr<Player> createPlayer();
};

} // namespace velmoro
