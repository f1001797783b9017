/*
 * Shows one picture dialog at a time, hands its outcome to the coroutine that opened it, and
 * computes the dialog's box. show() fills the shared instance's fields, emits changed and
 * suspends; a later answer() lowers the visible flag and emits answered, which lets it finish.
 * waitUntilNoDialog() polls that flag together with the two of AlertUtils.
 */
#include "common/widgets/ad_alert_controller.h"

#include "common/widgets/alert_utils.h"

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTimer>
#include <algorithm>
#include <chrono>

namespace velmoro {

using namespace std::chrono_literals;

AdAlertController& AdAlertController::instance() {
    static AdAlertController* object = new AdAlertController();
    return *object;
}

AdAlertController* AdAlertController::create(QQmlEngine*, QJSEngine*) {
    QJSEngine::setObjectOwnership(&instance(), QJSEngine::CppOwnership);
    return &instance();
}

QCoro::Task<AdAlertController::Action> AdAlertController::show(QString imageUrl, int countDown) {
    AdAlertController& self = instance();
    // The earlier caller is answered before the fields change; left waiting, it would take the new
    // dialog's answer for its own.
    if (self.m_visible) self.answer(Action::dismissed);
    self.m_imageUrl = std::move(imageUrl);
    self.m_countDown = std::max(0, countDown);
    ++self.m_serial;
    self.m_visible = true;
    Q_EMIT self.changed();
    const Action action = co_await qCoro(&self, &AdAlertController::answered);
    co_return action;
}

void AdAlertController::answer(Action action) {
    if (!m_visible) return;
    // Lowered before the signals go out, so a second answer finds nothing open and one dialog
    // gives one result.
    m_visible = false;
    Q_EMIT changed();
    Q_EMIT answered(action);
}

bool AdAlertController::anyDialogOpen() {
    const AlertUtils& alerts = AlertUtils::instance();
    return instance().m_visible || alerts.confirmVisible() || alerts.customVisible();
}

QCoro::Task<bool> AdAlertController::waitUntilNoDialog(QPointer<QObject> owner) {
    for (int waited = 0; anyDialogOpen(); waited += 50) {
        if (waited >= 5000) co_return false;
        co_await QCoro::sleepFor(50ms);
        // The owner may have been destroyed during the sleep, so it is checked after each one.
        if (!owner) co_return false;
    }
    co_return !owner.isNull();
}

QSizeF AdAlertController::initialSize(qreal windowWidth, qreal windowHeight) {
    // The inner min keeps the lower bound from passing the upper one, which std::clamp requires: a
    // 400 wide window gives 340 for both.
    const qreal w = std::clamp(0.65 * windowWidth, std::min(400.0, 0.85 * windowWidth), 0.85 * windowWidth);
    const qreal h = std::clamp(0.65 * windowHeight, std::min(300.0, 0.85 * windowHeight), 0.85 * windowHeight);
    return {w, h};
}

QSizeF AdAlertController::fittedSize(qreal imageWidth, qreal imageHeight, qreal devicePixelRatio, qreal windowWidth,
                                     qreal windowHeight) {
    const qreal ratio = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    const qreal w = imageWidth / ratio;
    const qreal h = imageHeight / ratio;
    // Also catches NaN, and keeps zero out of the divisions below.
    if (!(w > 0 && h > 0)) return {w, h};
    const qreal fit = std::min(0.85 * windowWidth / w, 0.85 * windowHeight / h);
    // The larger factor meets both minimums: 200 x 100 in a 1000 x 800 window gives max(2, 3) = 3,
    // below the fit of 4.25, so 600 x 300.
    const qreal least = std::max(400.0 / w, 300.0 / h);
    const qreal scale = least <= fit ? least : fit;
    return {w * scale, h * scale};
}

} // namespace velmoro
