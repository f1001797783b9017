/*
 * Serves two dialogs from one shared instance: a confirm dialog whose answer resumes the coroutine
 * waiting in show(), and a message alert whose opener returns at once. Both publish their state
 * through the same changed signal.
 */
#include "common/widgets/alert_utils.h"

#include <QCoro/QCoroSignal>

namespace velmoro {

AlertUtils& AlertUtils::instance() {
    static AlertUtils* object = new AlertUtils();
    return *object;
}

AlertUtils* AlertUtils::create(QQmlEngine*, QJSEngine*) {
    QJSEngine::setObjectOwnership(&instance(), QJSEngine::CppOwnership);
    return &instance();
}

QCoro::Task<bool> AlertUtils::show(QString cancelText, QString confirmText, QString message) {
    AlertUtils& self = instance();
    // A dialog replaced by a new one is closed "some other way": it answers false.
    if (self.m_confirmVisible) self.answer(false);
    self.m_cancelText = std::move(cancelText);
    self.m_confirmText = std::move(confirmText);
    self.m_message = std::move(message);
    self.m_confirmVisible = true;
    Q_EMIT self.changed();
    const bool confirmed = co_await qCoro(&self, &AlertUtils::answered);
    co_return confirmed;
}

void AlertUtils::answer(bool confirmed) {
    // A second click finds the flag already lowered and emits nothing, so each confirm dialog is
    // answered once.
    if (!m_confirmVisible) return;
    m_confirmVisible = false;
    Q_EMIT changed();
    Q_EMIT answered(confirmed);
}

void AlertUtils::showCustom(const QString& message) {
    AlertUtils& self = instance();
    // A message shown while another is open overwrites it; there is no queue.
    self.m_customMessage = message;
    self.m_customVisible = true;
    Q_EMIT self.changed();
}

void AlertUtils::closeCustom() {
    m_customVisible = false;
    Q_EMIT changed();
}

} // namespace velmoro
