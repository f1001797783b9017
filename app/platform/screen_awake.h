#pragma once

#include <QSet>
#include <functional>

namespace velmoro {

// Keeps the screen saver and display sleep away while any player plays: the first holder asks
// the desktop (org.freedesktop.ScreenSaver) to inhibit, the last release lets it go.
class ScreenAwake {
public:
    // inhibit(true) asks for the inhibition and hands its cookie to `granted` (now or later);
    // inhibit(false, cookie) gives it back.
    using Granted = std::function<void(quint32 cookie)>;
    using Backend = std::function<void(bool inhibit, quint32 cookie, Granted granted)>;

    static void hold(const void* owner);
    static void release(const void* owner);
    static bool held();
    // Tests replace the desktop call; an empty function restores it.
    static void setBackend(Backend backend);
};

} // namespace velmoro
