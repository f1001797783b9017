#pragma once

#include "platform/window_manager.h"

#include <QQuickWindow>
#include <memory>

namespace velmoro {

// The platform layer the host registers before it starts the library. Facilities that need
// the main window get it here; the rest are stateless classes beside this one.
class Platform {
public:
    static void install(QQuickWindow* mainWindow);
    static bool isInstalled();
    static QQuickWindow* mainWindow();
    static WindowManager& windowManager();
    // Tests run without a host window.
    static void uninstall();
};

} // namespace velmoro
