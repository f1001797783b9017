/*
 * Tracks whether the window is fullscreen and whether the video fills it, and switches the window
 * through the replaceable functions in m_window. Video fullscreen sets its own flag first and then
 * has the window follow. Both flags change through setters that emit only on a real change.
 */
#include "common/services/fullscreen_service.h"

#include "platform/platform.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QTimer>
#include <exception>

namespace velmoro {
namespace {
Q_LOGGING_CATEGORY(lcFullscreen, "FullscreenService")

QString what(const std::exception& e) { return QString::fromUtf8(e.what()); }
} // namespace

FullscreenService::FullscreenService(QObject* parent)
    : QObject(parent) {
    // setWindow replaces these two functions, but the signal connection below stays with the
    // platform's window manager.
    m_window.isFullScreen = [] { return Platform::windowManager().isFullScreen(); };
    m_window.setFullScreen = [](bool on) { Platform::windowManager().setFullScreen(on); };
    // Fullscreen changed from outside (the window system) still reaches the tool bar.
    connect(&Platform::windowManager(), &WindowManager::fullScreenChanged, this,
            [this](bool on) { setIsFullscreen(on); });
}

QCoro::Task<> FullscreenService::init() {
    refreshFullscreen();
    co_return;
}

void FullscreenService::toggleWindowFullscreen() {
    try {
        // The window itself is asked, not m_isFullscreen, so an outdated flag cannot turn the
        // toggle the wrong way.
        if (m_window.isFullScreen()) exitWindowFullscreen();
        else enterWindowFullscreen();
    } catch (const std::exception& e) {
        qCWarning(lcFullscreen).noquote() << QStringLiteral("切换窗口全屏失败: ") + what(e);
    }
}

void FullscreenService::enterWindowFullscreen() {
    try {
        if (m_window.isFullScreen()) return;
        m_window.setFullScreen(true);
        // Set at once without waiting for fullScreenChanged; if that signal follows with the same
        // value, the setter ignores it.
        setIsFullscreen(true);
    } catch (const std::exception& e) {
        qCWarning(lcFullscreen).noquote() << QStringLiteral("进入窗口全屏失败: ") + what(e);
    }
}

void FullscreenService::exitWindowFullscreen() {
    try {
        if (!m_window.isFullScreen()) return;
        m_window.setFullScreen(false);
        setIsFullscreen(false);
    } catch (const std::exception& e) {
        qCWarning(lcFullscreen).noquote() << QStringLiteral("退出窗口全屏失败: ") + what(e);
    }
}

void FullscreenService::refreshFullscreen() {
    try {
        setIsFullscreen(m_window.isFullScreen());
    } catch (const std::exception& e) {
        qCWarning(lcFullscreen).noquote() << QStringLiteral("同步全屏状态失败: ") + what(e);
    }
}

void FullscreenService::enterVideoFullscreen() {
    if (m_isVideoFullscreen) return;
    setVideoFullscreen(true);
    enterWindowFullscreen();
}

void FullscreenService::exitVideoFullscreen() {
    if (!m_isVideoFullscreen) return;
    setVideoFullscreen(false);
    // The earlier window state is not remembered: a window already fullscreen before the video was
    // enlarged also leaves fullscreen here.
    exitWindowFullscreen();
}

void FullscreenService::toggleVideoFullscreen() {
    if (m_isVideoFullscreen) exitVideoFullscreen();
    else enterVideoFullscreen();
}

void FullscreenService::setVideoFullscreen(bool on) {
    if (m_isVideoFullscreen == on) return;
    m_isVideoFullscreen = on;
    Q_EMIT isVideoFullscreenChanged();
    // Runs before the caller switches the window, so it reads the state from before that switch.
    refreshFullscreen();
    if (!on) {
        // A zero timer fires on a later pass of the event loop, after exitWindowFullscreen has
        // run. With this as context, it is dropped if the service is destroyed first.
        QTimer::singleShot(0, this, [this] {
            if (m_focusRestorer) m_focusRestorer();
        });
    }
}

void FullscreenService::setIsFullscreen(bool on) {
    if (m_isFullscreen == on) return;
    m_isFullscreen = on;
    Q_EMIT isFullscreenChanged();
}

} // namespace velmoro
