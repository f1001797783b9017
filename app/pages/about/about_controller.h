#pragma once

#include "common/utils/registry.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QQmlEngine>

#include <functional>
#include <optional>

namespace velmoro {

// The about page: the version (a click checks for updates), the two contact addresses of the
// deployment.
class AboutController : public QObject, public Registered<AboutController> {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    VELMORO_QML_REGISTERED_SINGLETON(AboutController)
    Q_PROPERTY(QString versionTitle READ versionTitle CONSTANT)
    Q_PROPERTY(QString businessEmail READ businessEmail CONSTANT)
    Q_PROPERTY(QString contactEmail READ contactEmail CONSTANT)
public:
    struct Effects {
        std::function<QCoro::Task<std::optional<bool>>()> forcedCheck;
        std::function<void(const QString& key)> toast;
    };

    explicit AboutController(QObject* parent);
    Effects& effects() { return m_effects; }

    // The version entry: a check that always asks the service.
    Q_INVOKABLE void checkVersion();
    QCoro::Task<> runCheck();

    QString versionTitle() const;
    QString businessEmail() const;
    QString contactEmail() const;

private:
    Effects m_effects;
};

} // namespace velmoro
