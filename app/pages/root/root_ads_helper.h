#pragma once

#include "common/widgets/ad_alert_controller.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <functional>

namespace velmoro {

class AdConfigService;
struct ActivityAd;

// The activity ads shown when the application is entered: one dialog after the other, each
// counted against its cap. At most one sequence runs at a time.
class RootAdsHelper : public QObject {
    Q_OBJECT
public:
    struct Environment {
        std::function<AdConfigService*()> service;
        std::function<QCoro::Task<bool>(QPointer<QObject> owner)> waitUntilNoDialog;
        std::function<QCoro::Task<AdAlertController::Action>(QString image, int countDown)> showAdDialog;
        std::function<void()> openInvite;
        std::function<void(const QString& id, const QString& openType, const QString& label)> trackShow;
    };

    explicit RootAdsHelper(QObject* parent = nullptr);
    void setEnvironment(Environment env);

    QCoro::Task<> scheduleShowActivityAdsOnEnter();
    bool showingActivityAds() const { return m_showingActivityAds; }

private:
    QCoro::Task<> showAdsDialog();

    Environment m_env;
    bool m_showingActivityAds = false;
};

} // namespace velmoro
