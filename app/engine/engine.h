#pragma once

#include <memory>
#include <vector>

namespace velmoro {

class Player;

// What a player is for; it bounds what the player holds. Each decoding thread holds its own
// frames (about 5 MB at 720p), and libmpv's read-ahead of network media stays in memory.
// - content: the long video's episodes (up to 1080p, played for long).
// - advert: short clips mostly waiting paused, preloaded.
// - shortClip: the short-drama swipe's five players (one plays, four wait paused with their
//   clips loaded) and the ranking's hover previews.
enum class PlayerUse { content, advert, shortClip };

// One libmpv option.
struct PlayerOption {
    const char* name;
    const char* value;
};

// Process-wide preparation of the playback engine, before any player is created.
class Engine {
public:
    static void initialize();
    // A player with the default configuration and its video output (libmpv); starting it pauses
    // every other player made here (PlaybackArbiter).
    static std::unique_ptr<Player> createPlayer(PlayerUse use = PlayerUse::content);
    // The options that bound a player of `use` (decoding threads, read-ahead), applied after the
    // common ones.
    static std::vector<PlayerOption> boundsFor(PlayerUse use);
    // Decoding threads for a medium of `width` x `height` (its largest video track), chosen
    // per file; null keeps the bound of the use.
    static const char* decodingThreadsFor(PlayerUse use, int width, int height);
};

} // namespace velmoro
