#include "engine/engine.h"

#include <clocale>

namespace velmoro {

void Engine::initialize() {
    // libmpv refuses to start unless numbers are formatted the C way.
    std::setlocale(LC_NUMERIC, "C");
}

} // namespace velmoro
