/*
 * Shows the activity ads one dialog after another when the application is entered. An entry first
 * waits until no dialog is open, then walks a copy of the ad list, passes over the ads the service
 * refuses, and waits for each dialog's answer before the next. The service, the dialogs, the
 * tracking and the invite page are reached through the functions of the environment, so they can
 * be replaced. The helper may be destroyed during a wait, so members are touched again only after
 * a guarded pointer is checked.
 */
#include "pages/root/root_ads_helper.h"

#include "common/services/ad_config_service.h"
#include "common/services/sensor_event_service.h"
#include "crash_guard.h"
#include "pages/root/root_controller.h"

#include <QScopeGuard>

namespace velmoro {

RootAdsHelper::RootAdsHelper(QObject* parent) : QObject(parent) { setEnvironment({}); }

// A function left empty gets its default, so the rest of the code calls them unchecked. A second
// call fills gaps from the defaults again, not from the earlier environment.
void RootAdsHelper::setEnvironment(Environment env) {
    if (!env.service) env.service = [] { return Registry::find<AdConfigService>(); };
    if (!env.waitUntilNoDialog) env.waitUntilNoDialog = [](QPointer<QObject> owner) {
        return AdAlertController::waitUntilNoDialog(std::move(owner));
    };
    if (!env.showAdDialog) env.showAdDialog = [](QString image, int countDown) {
        return AdAlertController::show(std::move(image), countDown);
    };
    if (!env.openInvite) env.openInvite = [] {
        if (RootController::isRegistered()) RootController::to().selectInvite();
    };
    if (!env.trackShow) env.trackShow = [](const QString& id, const QString& openType, const QString& label) {
        // Spawned, not awaited: the dialog does not wait for the tracking.
        CrashGuard::spawn([id, openType, label]() -> QCoro::Task<> {
            if (SensorEventService* s = Registry::find<SensorEventService>()) co_await s->trackAdShow(id, openType, label);
        });
    };
    m_env = std::move(env);
}

QCoro::Task<> RootAdsHelper::scheduleShowActivityAdsOnEnter() {
    // An entry during a running or waiting sequence is dropped, not queued.
    if (m_showingActivityAds) co_return;
    m_showingActivityAds = true;
    const QPointer<RootAdsHelper> self(this);
    // However the run ends (done, given up, closed, or thrown): a guard left set would keep
    // every later entry from showing activity ads.
    const auto clearGuard = qScopeGuard([self] {
        if (self) self->m_showingActivityAds = false;
    });
    const bool free = co_await m_env.waitUntilNoDialog(QPointer<QObject>(this));
    if (!self) co_return;
    if (free) co_await showAdsDialog();
}

QCoro::Task<> RootAdsHelper::showAdsDialog() {
    const QPointer<RootAdsHelper> self(this);
    AdConfigService* ads = m_env.service();
    if (!ads) co_return;
    const QList<ActivityAd> list = ads->activityAds();
    for (const ActivityAd& ad : list) {
        // Looked up again for each ad: the service may have gone while the last dialog was open.
        ads = m_env.service();
        if (!ads) co_return;
        if (!ads->shouldShowAd(ad.id, ad.showNum)) continue;
        // Counted before the dialog opens, so the showing counts however it ends.
        ads->recordAdShown(ad.id);
        m_env.trackShow(QString::number(ad.id), QString::number(playAdShowOf(ad.jumpType)), activityAdLabel());
        const QString image = ad.activityPic.value_or(QString());
        const int countDown = ad.countDownTime;
        const AdAlertController::Action action = co_await m_env.showAdDialog(image, countDown);
        if (!self) co_return;
        if (action == AdAlertController::Action::tapped) {
            if (AdConfigService* s = m_env.service()) s->onClickActivityAd(ad);
        } else if (action == AdAlertController::Action::adFree) {
            m_env.openInvite();
        }
    }
}

} // namespace velmoro
