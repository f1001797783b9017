/*
 * Declares the store of playback preferences: reads come from one in-memory record, and both
 * properties share one change signal.
 */
#pragma once

#include "common/models/user_config.h"
#include "common/utils/registry.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace velmoro {

// The local playback preferences, persisted under "user_config".
class UserConfigStore : public QObject, public Registered<UserConfigStore> {
    Q_OBJECT
    Q_PROPERTY(bool autoSkip READ autoSkip NOTIFY userConfigChanged)
    Q_PROPERTY(bool autoPlayNext READ autoPlayNext NOTIFY userConfigChanged)
public:
    explicit UserConfigStore(QObject* parent = nullptr);

    const UserConfig& userConfig() const { return m_config; }
    bool autoSkip() const { return m_config.autoSkip; }
    bool autoPlayNext() const { return m_config.autoPlayNext; }

    // Missing or unreadable stored text leaves the current preferences unchanged.
    void loadConfig();
    QCoro::Task<> saveConfig();
    // Takes a complete record, not a partial change: start from userConfig() and alter the wanted
    // fields, or the others are overwritten.
    void updateConfig(const UserConfig& config);
    QCoro::Task<> clearConfig();

signals:
    void userConfigChanged();

private:
    void set(const UserConfig& config);
    UserConfig m_config;
};

} // namespace velmoro
