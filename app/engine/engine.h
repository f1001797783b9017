#pragma once

#include <memory>

namespace velmoro {

class Player;

// What a player is for. Adverts are short clips mostly waiting paused, preloaded: they decode on
// one thread (each decoding thread holds its own frames, about 5 MB per player at 720p).
enum class PlayerUse { content, advert };

// Process-wide preparation of the playback engine, before any player is created.
class Engine {
public:
    static void initialize();
    // A player with the default configuration and its video output (libmpv).
    static std::unique_ptr<Player> createPlayer(PlayerUse use = PlayerUse::content);
};

} // namespace velmoro
