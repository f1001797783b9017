#pragma once

#include <QJsonObject>
#include <QString>

namespace velmoro {

// The viewer's two playback preferences. Reading is lenient (the service has sent booleans,
// integers and texts over time); anything unreadable means the default, on.
struct UserConfig {
    bool autoSkip = true;
    bool autoPlayNext = true;

    UserConfig withAutoSkip(bool v) const { auto c = *this; c.autoSkip = v; return c; }
    UserConfig withAutoPlayNext(bool v) const { auto c = *this; c.autoPlayNext = v; return c; }

    static UserConfig fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    QString toString() const;
    bool operator==(const UserConfig&) const = default;
};

size_t qHash(const UserConfig& config, size_t seed = 0);

} // namespace velmoro
