/*
 * Keeps the main window and its one WindowManager in process-wide state that install() fills and
 * uninstall() clears.
 */
#include "platform/platform.h"

#include <QPointer>

namespace velmoro {
namespace {
QPointer<QQuickWindow> g_window;
std::unique_ptr<WindowManager> g_windowManager;
} // namespace

void Platform::install(QQuickWindow* mainWindow) {
    g_window = mainWindow;
    g_windowManager = std::make_unique<WindowManager>(mainWindow);
}

bool Platform::isInstalled() { return g_windowManager != nullptr; }

QQuickWindow* Platform::mainWindow() { return g_window; }

// Without an earlier install() the caller gets a manager over no window, whose methods then do
// nothing.
WindowManager& Platform::windowManager() {
    if (!g_windowManager) g_windowManager = std::make_unique<WindowManager>(nullptr);
    return *g_windowManager;
}

void Platform::uninstall() {
    g_windowManager.reset();
    g_window = nullptr;
}

} // namespace velmoro
