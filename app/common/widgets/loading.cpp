#include "common/widgets/loading.h"

#include "common/services/translation_service.h"
#include "common/widgets/global_loading.h"

namespace velmoro {

Loading::Loading() {
    m_hide.setSingleShot(true);
    m_hide.setInterval(kToastMs);
    connect(&m_hide, &QTimer::timeout, this, [this] {
        m_visible = false;
        m_blocking = false;
        Q_EMIT changed();
    });
}

Loading& Loading::instance() {
    static Loading* object = new Loading();
    return *object;
}

Loading* Loading::create(QQmlEngine*, QJSEngine*) {
    QJSEngine::setObjectOwnership(&instance(), QJSEngine::CppOwnership);
    return &instance();
}

void Loading::show() { GlobalLoading::show(); }
// The toast is not the spinner's: a message shown meanwhile stays for its own time.
void Loading::dismiss() { GlobalLoading::dismiss(); }

void Loading::toast(const QString& text) {
    if (!text.isEmpty()) instance().present(text, Toast, false);
}

void Loading::success(const QString& text, bool userInteractions) {
    instance().present(text, Success, !userInteractions);
}

void Loading::error(const QString& text) {
    // A refusal without a reason still has to be seen as one.
    instance().present(text.isEmpty() ? trText(QStringLiteral("操作失败，请稍后重试")) : text, Error, false);
}

void Loading::present(const QString& text, Kind kind, bool blocking) {
    m_text = text;
    m_kind = kind;
    m_visible = true;
    m_blocking = blocking;
    m_hide.start();
    Q_EMIT changed();
}

} // namespace velmoro
