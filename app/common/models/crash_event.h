#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace velmoro {

// One uncaught error as the crash file keeps it.
struct CrashEvent {
    QString errorMessage;
    QString errorStack;
    qint64 timestamp = 0; // ms since the epoch
    QJsonObject additionalData;

    // Strict: every member present with its JSON type; none otherwise.
    static std::optional<CrashEvent> fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    CrashEvent copyWith(std::optional<QString> errorMessage = {}, std::optional<QString> errorStack = {},
                        std::optional<qint64> timestamp = {}, std::optional<QJsonObject> additionalData = {}) const;
    QString toString() const;
    bool operator==(const CrashEvent&) const = default;
};

size_t qHash(const CrashEvent& event, size_t seed = 0);

} // namespace velmoro
