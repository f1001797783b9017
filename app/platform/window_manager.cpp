/*
 * Wraps one QWindow, forwarding commands to it and turning its change signals into this class's
 * own. The window is held by a QPointer and not owned, so it may be destroyed first; the methods
 * check it before use and then do nothing or return an empty value.
 */
#include "platform/window_manager.h"

namespace velmoro {

WindowManager::WindowManager(QWindow* window, QObject* parent)
    : QObject(parent)
    , m_window(window) {
    if (!window) return;
    connect(window, &QWindow::windowStateChanged, this, [this](Qt::WindowState state) {
        Q_EMIT fullScreenChanged(state == Qt::WindowFullScreen);
        Q_EMIT windowStateChanged();
    });
    connect(window, &QWindow::visibilityChanged, this, [this](QWindow::Visibility visibility) {
        if (visibility == QWindow::Minimized || visibility == QWindow::Hidden) Q_EMIT wentToBackground();
    });
    // Width and height report separately, so a resize that changes both emits resized() twice.
    connect(window, &QWindow::widthChanged, this, [this] { Q_EMIT resized(size()); });
    connect(window, &QWindow::heightChanged, this, [this] { Q_EMIT resized(size()); });
}

QPoint WindowManager::position() const { return m_window ? m_window->position() : QPoint(); }
QSize WindowManager::size() const { return m_window ? m_window->size() : QSize(); }

void WindowManager::setMinimumSize(QSize size) {
    if (m_window) m_window->setMinimumSize(size);
}

void WindowManager::setSize(QSize size) {
    if (m_window) m_window->resize(size);
}

void WindowManager::centreOn(const QRect& display) {
    if (!m_window) return;
    const QSize s = m_window->size();
    // Offsets start at the display's own origin, which matters on a second screen: a 1280 wide
    // window on a 1920 wide display at x 1920 lands at 1920 + 320 = 2240.
    m_window->setPosition(display.x() + (display.width() - s.width()) / 2,
                          display.y() + (display.height() - s.height()) / 2);
}

void WindowManager::show() {
    if (m_window) m_window->show();
}

void WindowManager::focus() {
    if (!m_window) return;
    m_window->raise();
    m_window->requestActivate();
}

void WindowManager::minimise() {
    if (m_window) m_window->showMinimized();
}

void WindowManager::maximise() {
    if (m_window) m_window->showMaximized();
}

void WindowManager::restore() {
    if (m_window) m_window->showNormal();
}

// A window can carry several states at once, so the flag is tested instead of comparing the whole
// value.
bool WindowManager::isMaximised() const { return m_window && m_window->windowStates().testFlag(Qt::WindowMaximized); }

bool WindowManager::isFullScreen() const { return m_window && m_window->windowStates().testFlag(Qt::WindowFullScreen); }

void WindowManager::setFullScreen(bool on) {
    if (!m_window) return;
    if (on) m_window->showFullScreen();
    else m_window->showNormal();
}

void WindowManager::close() {
    if (m_window) m_window->close();
}

bool WindowManager::startSystemMove() { return m_window && m_window->startSystemMove(); }

bool WindowManager::startSystemResize(Qt::Edges edges) {
    // Refuses when no edge is given, and while maximised or fullscreen, where the size is not the
    // user's to drag.
    if (!m_window || edges == Qt::Edges() || isMaximised() || isFullScreen()) return false;
    return m_window->startSystemResize(edges);
}

void WindowManager::toggleMaximised() {
    // Fullscreen is left alone, since showNormal() or showMaximized() would end it.
    if (!m_window || isFullScreen()) return;
    if (isMaximised()) restore();
    else maximise();
}

} // namespace velmoro
