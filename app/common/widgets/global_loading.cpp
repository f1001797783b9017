/*
 * Counts the holds on one shared overlay and emits visibleChanged only when the count leaves zero
 * or returns to it.
 */
#include "common/widgets/global_loading.h"

#include <algorithm>

namespace velmoro {

GlobalLoading& GlobalLoading::instance() {
    static GlobalLoading* object = new GlobalLoading();
    return *object;
}

GlobalLoading* GlobalLoading::create(QQmlEngine*, QJSEngine*) {
    QJSEngine::setObjectOwnership(&instance(), QJSEngine::CppOwnership);
    return &instance();
}

void GlobalLoading::show() { instance().setHolds(instance().m_holds + 1); }
// Stops at 0: a count of -1 would swallow the next show (-1 + 1 = 0).
void GlobalLoading::dismiss() { instance().setHolds(std::max(0, instance().m_holds - 1)); }

void GlobalLoading::setHolds(int holds) {
    m_holds = holds;
    const bool visible = holds > 0;
    if (m_visible == visible) return;
    m_visible = visible;
    Q_EMIT visibleChanged();
}

} // namespace velmoro
