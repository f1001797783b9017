/*
 * Passes QML's resize and maximise requests to the platform's WindowManager, and answers false or
 * does nothing while none is installed.
 */
#include "platform/window_frame.h"

#include "platform/platform.h"

namespace velmoro {

WindowFrame::WindowFrame(QObject* parent)
    : QObject(parent) {
    // Connected once, at construction, so the platform must be installed before QML makes this
    // object for resizableChanged to follow the window.
    if (Platform::isInstalled())
        connect(&Platform::windowManager(), &WindowManager::windowStateChanged, this, &WindowFrame::resizableChanged);
}

bool WindowFrame::resizable() const {
    if (!Platform::isInstalled()) return false;
    const WindowManager& wm = Platform::windowManager();
    return wm.isReady() && !wm.isMaximised() && !wm.isFullScreen();
}

bool WindowFrame::startResize(int edges) {
    return Platform::isInstalled() && Platform::windowManager().startSystemResize(Qt::Edges(edges));
}

void WindowFrame::toggleMaximised() {
    if (Platform::isInstalled()) Platform::windowManager().toggleMaximised();
}

} // namespace velmoro
