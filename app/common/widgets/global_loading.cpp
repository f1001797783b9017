#include "common/widgets/global_loading.h"

namespace velmoro {

GlobalLoading& GlobalLoading::instance() {
    static GlobalLoading* object = new GlobalLoading();
    return *object;
}

GlobalLoading* GlobalLoading::create(QQmlEngine*, QJSEngine*) {
    QJSEngine::setObjectOwnership(&instance(), QJSEngine::CppOwnership);
    return &instance();
}

void GlobalLoading::show() { instance().setVisible(true); }
void GlobalLoading::dismiss() { instance().setVisible(false); }

void GlobalLoading::setVisible(bool visible) {
    if (m_visible == visible) return;
    m_visible = visible;
    Q_EMIT visibleChanged();
}

} // namespace velmoro
