/*
 * Turns a web code's domain into an address for a web view, or into an error text with the address
 * left empty. It also decides whether the web engine can run and which URLs pass. init sets
 * address, error and loading flag first and then signals once, so listeners read a consistent
 * state.
 */
#include "pages/one_game/one_game_controller.h"

#include "common/models/channel.h"
#include "platform/rendering.h"

#include <unistd.h>

namespace velmoro {

OneGameController::OneGameController(QObject* parent)
    : QObject(parent) {}

void OneGameController::init(const WebCode& code) {
    const std::optional<QString> link = code.domain ? parse::httpUrl(*code.domain) : std::nullopt;
    m_url = link.value_or(QString());
    m_errorText = link ? QString() : QStringLiteral("链接无效");
    if (link && !webViewAvailable()) {
        m_url.clear();
        m_errorText = QStringLiteral("打开失败");
    }
    m_isLoading = false;
    Q_EMIT changed();
}

bool OneGameController::webViewAvailable() {
    if (geteuid() != 0) return true;
    // Reached only as root. The first variable counts as soon as it exists, whatever its value.
    return qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX") ||
           qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS").contains(QLatin1String("--no-sandbox"));
}

bool OneGameController::isAllowedUrl(const QUrl& url) {
    return url.isValid() && !url.host().isEmpty() &&
           (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http"));
}

void OneGameController::prepareWebEngine() { Rendering::ensureSharedOpenGLContext(); }

} // namespace velmoro
