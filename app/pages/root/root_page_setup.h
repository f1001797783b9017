#pragma once

namespace velmoro {

// Registers the root page's controllers before the page is built and starts their ready work
// once it is shown.
class RootPageSetup {
public:
    static void beforeBuild();
    static void afterBuild();
};

} // namespace velmoro
