#include "engine/engine.h"

#include "engine/mpv_player.h"

#include <clocale>

namespace velmoro {

void Engine::initialize() {
    // libmpv refuses to start unless numbers are formatted the C way.
    std::setlocale(LC_NUMERIC, "C");
}

std::unique_ptr<Player> Engine::createPlayer(PlayerUse use) {
    Engine::initialize();
    return std::make_unique<MpvPlayer>(nullptr, use);
}

} // namespace velmoro
