#include "engine/engine.h"

#include "engine/mpv_player.h"
#include "engine/playback_arbiter.h"

#include <clocale>

namespace velmoro {

void Engine::initialize() {
    // libmpv refuses to start unless numbers are formatted the C way.
    std::setlocale(LC_NUMERIC, "C");
}

std::unique_ptr<Player> Engine::createPlayer(PlayerUse use) {
    Engine::initialize();
    auto player = std::make_unique<MpvPlayer>(nullptr, use);
    // Whatever it plays, it plays alone.
    PlaybackArbiter::instance().join(player.get());
    return player;
}

std::vector<PlayerOption> Engine::boundsFor(PlayerUse use) {
    switch (use) {
    case PlayerUse::content:
        return {
            // libmpv's default is a thread per core (16 on a 15-core machine: 70 MB per player at
            // 720p); two keep 1080p in real time and cost no measurable CPU against three.
            // Fewer for smaller media: decodingThreadsFor.
            {"vd-lavc-threads", "2"},
            // The software output's conversion also took a thread per core, each with its own
            // buffers; two convert 1080p at its frame rate.
            {"zimg-threads", "2"},
            // libmpv reads ahead up to 150 MiB and keeps 50 MiB behind by default; 48 MiB still
            // holds over a minute of 1080p.
            {"demuxer-max-bytes", "48MiB"},
            {"demuxer-max-back-bytes", "16MiB"},
        };
    case PlayerUse::advert:
        return {
            // Three preloaded at start and mostly paused: one thread plays an ad at 720p.
            {"vd-lavc-threads", "1"},
            {"zimg-threads", "1"},
            // An ad is seconds long.
            {"demuxer-max-bytes", "8MiB"},
            {"demuxer-max-back-bytes", "1MiB"},
        };
    case PlayerUse::shortClip:
        return {
            // Five players, four of them waiting paused: one thread plays a vertical 720p clip.
            {"vd-lavc-threads", "1"},
            // Its picture converted on one thread too (about 2 MB of buffers per thread at 720p).
            {"zimg-threads", "1"},
            // Over half a minute ahead at 2 Mbit/s, read again from the start on a replay.
            {"demuxer-max-bytes", "8MiB"},
            {"demuxer-max-back-bytes", "1MiB"},
        };
    }
    return {};
}

const char* Engine::decodingThreadsFor(PlayerUse use, int width, int height) {
    if (use != PlayerUse::content) return nullptr;
    // One thread decodes 720p many times over its frame rate; a second holds its own frames
    // (about 4 MB at 720p) for headroom only 1080p and above need.
    if (width <= 0 || height <= 0) return "2";
    return static_cast<long long>(width) * height > 1280LL * 720 ? "2" : "1";
}

} // namespace velmoro
