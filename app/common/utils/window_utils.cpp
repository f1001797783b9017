#include "common/utils/window_utils.h"

#include "platform/platform.h"

#include <QLoggingCategory>
#include <QQuickWindow>

namespace velmoro {
namespace {
Q_LOGGING_CATEGORY(lcWindowUtils, "WindowUtils")

std::optional<QSize> windowSize(QString* error) {
    WindowManager& wm = Platform::windowManager();
    if (!wm.isReady()) {
        *error = QStringLiteral("no main window");
        return std::nullopt;
    }
    return wm.size();
}
} // namespace

WindowUtils* WindowUtils::create(QQmlEngine*, QJSEngine*) {
    static WindowUtils* instance = new WindowUtils();
    QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership);
    return instance;
}

QCoro::Task<double> WindowUtils::getScreenWidth() {
    QString error;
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
    QQuickWindow* window = context ? context->window() : Platform::mainWindow();
    if (!window) return;
    // The root item takes focus as a fresh holder; whatever held it loses it.
    QQuickItem* root = window->contentItem();
    root->forceActiveFocus(Qt::OtherFocusReason);
    if (QQuickItem* focused = window->activeFocusItem(); focused && focused != root) focused->setFocus(false);
}

} // namespace velmoro
