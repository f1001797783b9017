#pragma once

namespace velmoro {

class RootController;
class UserStore;

// Registers the root page's controllers before the page is built and starts their ready work
// once it is shown.
class RootPageSetup {
public:
    static void beforeBuild();
    static void afterBuild();
    // The root page's part when the session store ends a rejected session (beforeBuild makes
    // it for the controller it creates). Goes with either object.
    static void connectSession(UserStore& users, RootController& root);
};

} // namespace velmoro
