/*
 * Keeps a guide picture with a checked link and opens that link on request, reporting progress and
 * failure through changed(). init() must come first: until then the loading flag is true and a
 * click is ignored.
 */
#include "pages/game_guide/game_guide_controller.h"

#include "common/models/channel.h"
#include "platform/url_launcher.h"

namespace velmoro {

GameGuideController::GameGuideController(QObject* parent)
    : QObject(parent)
    , m_open([](const QString& url) { return UrlLauncher::openHttp(url); }) {}

void GameGuideController::init(const QString& guidePic, const QString& link) {
    m_guidePic = guidePic;
    const std::optional<QString> url = parse::httpUrl(link);
    m_url = url.value_or(QString());
    m_errorText = url ? QString() : QStringLiteral("链接无效");
    m_isLoading = false;
    Q_EMIT changed();
}

void GameGuideController::openInExternalBrowser() {
    if (m_isLoading) return;
    if (m_url.isEmpty()) {
        m_errorText = QStringLiteral("链接无效");
        Q_EMIT changed();
        return;
    }
    m_isLoading = true;
    m_errorText.clear();
    // Published first, so the view can see the loading state before the opener runs.
    Q_EMIT changed();
    const bool opened = m_open(m_url);
    if (!opened) m_errorText = QStringLiteral("打开失败");
    m_isLoading = false;
    Q_EMIT changed();
}

} // namespace velmoro
