#pragma once

#include <QSet>
#include <functional>

namespace velmoro {

// Keeps the screen saver and display sleep away while any player plays: the first holder asks
// the desktop (org.freedesktop.ScreenSaver) to inhibit, the last release lets it go.
class ScreenAwake {
public:
    // inhibit(true) returns a cookie; inhibit(false, cookie) releases it.
    using Backend = std::function<quint32(bool inhibit, quint32 cookie)>;

    static void hold(const void* owner);
    static void release(const void* owner);
    static bool held();
    // Tests replace the desktop call; an empty function restores it.
    static void setBackend(Backend backend);

private:
    static Backend& backend();
    static QSet<const void*>& holders();
    static quint32 s_cookie;
};

} // namespace velmoro
