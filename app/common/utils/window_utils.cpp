/*
 * Gives QML the window size and takes keyboard focus away from text fields. KeyboardDismisser puts
 * an event filter on the window its field is in, and on a press outside the field and its allowed
 * items it calls hideKeyboard. The filter follows the field when that moves to another window.
 */
#include "common/utils/window_utils.h"

#include "platform/platform.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QQuickWindow>

#include <algorithm>

namespace velmoro {
namespace {
Q_LOGGING_CATEGORY(lcWindowUtils, "WindowUtils")

std::optional<QSize> windowSize(QString* error) {
    // The error text is written only on failure, so callers may read it only when no size comes
    // back.
    WindowManager& wm = Platform::windowManager();
    if (!wm.isReady()) {
        *error = QStringLiteral("no main window");
        return std::nullopt;
    }
    return wm.size();
}
} // namespace

WindowUtils* WindowUtils::create(QQmlEngine*, QJSEngine*) {
    // One instance is shared by every engine that asks; C++ ownership keeps a QML engine from
    // deleting it.
    static WindowUtils* instance = new WindowUtils();
    QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership);
    return instance;
}

QCoro::Task<double> WindowUtils::getScreenWidth() {
    QString error;
    // Nothing is awaited, and failure shows as 0.0 with a warning, so callers should treat 0 as
    // unknown.
    if (const auto size = windowSize(&error)) co_return static_cast<double>(size->width());
    qCWarning(lcWindowUtils).noquote() << "获取屏幕宽度失败: " + error;
    co_return 0.0;
}

QCoro::Task<double> WindowUtils::getScreenHeight() {
    QString error;
    if (const auto size = windowSize(&error)) co_return static_cast<double>(size->height());
    qCWarning(lcWindowUtils).noquote() << "获取屏幕高度失败: " + error;
    co_return 0.0;
}

void WindowUtils::hideKeyboard(QQuickItem* context) {
    // Without a context, the window that has the keyboard.
    QQuickWindow* window = context ? context->window() : qobject_cast<QQuickWindow*>(QGuiApplication::focusWindow());
    if (!window) window = Platform::mainWindow();
    if (!window) return;
    // The root item takes focus as a fresh holder; whatever held it loses it.
    QQuickItem* root = window->contentItem();
    root->forceActiveFocus(Qt::OtherFocusReason);
    // If active focus still sits on another item after the root asked for it, that item's own
    // focus is cleared directly.
    if (QQuickItem* focused = window->activeFocusItem(); focused && focused != root) focused->setFocus(false);
}

void KeyboardDismisser::setField(QQuickItem* field) {
    if (m_field == field) return;
    // Drops the old field's window signal first; otherwise that field could still move the filter
    // to its own window.
    if (m_field) disconnect(m_windowChange);
    m_field = field;
    // Covers the window the field is in now; the connection below covers later changes, including
    // leaving a window, which passes null.
    watch(field ? field->window() : nullptr);
    if (field) m_windowChange = connect(field, &QQuickItem::windowChanged, this, &KeyboardDismisser::watch);
    Q_EMIT fieldChanged();
}

void KeyboardDismisser::watch(QQuickWindow* window) {
    if (m_window == window) return;
    // The filter sits on one window at a time, so the old one is released before the new one is
    // taken.
    if (m_window) m_window->removeEventFilter(this);
    m_window = window;
    if (window) window->installEventFilter(this);
}

bool KeyboardDismisser::pressIsInside(QPointF scenePos) const {
    const auto contains = [scenePos](const QQuickItem* item) {
        // The press is in scene coordinates and each item tests in its own, hence the mapping.
        // Hidden items do not count, so a press where one would be still dismisses.
        return item && item->isVisible() && item->contains(item->mapFromScene(scenePos));
    };
    return contains(m_field) || std::any_of(m_inside.cbegin(), m_inside.cend(), contains);
}

bool KeyboardDismisser::eventFilter(QObject* watched, QEvent* event) {
    // Acts only while the field has active focus, so presses do not disturb the focus of other
    // controls.
    if (event->type() == QEvent::MouseButtonPress && watched == m_window && m_field && m_field->hasActiveFocus()) {
        const auto* press = static_cast<QMouseEvent*>(event);
        if (!pressIsInside(press->scenePosition())) WindowUtils::hideKeyboard(m_field);
    }
    // The press is never consumed: the button or item under it still receives it after the
    // keyboard goes.
    return false;
}

} // namespace velmoro
