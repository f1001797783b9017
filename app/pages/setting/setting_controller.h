#pragma once

#include "common/utils/registry.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QQmlEngine>
#include <functional>

namespace velmoro {

// The settings tab: the two playback switches, read from the preference store and changed
// through the preference service (which also sends them to the service).
class SettingController : public QObject, public Registered<SettingController> {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool autoSkip READ autoSkip NOTIFY userConfigChanged)
    Q_PROPERTY(bool autoPlayNext READ autoPlayNext NOTIFY userConfigChanged)
public:
    struct Effects {
        std::function<QCoro::Task<>(bool)> updateAutoSkip;
        std::function<QCoro::Task<>(bool)> updateAutoPlayNext;
    };

    explicit SettingController(QObject* parent);
    static SettingController* create(QQmlEngine*, QJSEngine*);
    void setEffects(Effects effects);

    bool autoSkip() const;
    bool autoPlayNext() const;
    Q_INVOKABLE void toggleAutoSkip(bool value);
    Q_INVOKABLE void toggleAutoPlayNext(bool value);

Q_SIGNALS:
    void userConfigChanged();

private:
    Effects m_effects;
};

} // namespace velmoro
