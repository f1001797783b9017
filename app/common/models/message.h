#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

namespace velmoro {

// One system message of the account's message tab.
struct Message {
    std::optional<QString> id;
    std::optional<qint64> sysTime; // seconds since the epoch
    std::optional<QString> sysTitle, sysContent;
    std::optional<qint64> isUser, relatedAppUserId, otherId;
    std::optional<QString> type, sysEndName, sysEndUrl;

    // None when a member that must be an integer is a text that is no decimal integer (the
    // service's page then counts as failed).
    static std::optional<Message> fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    // "yyyy.MM.dd HH:mm" in local time; none without a time.
    std::optional<QString> sysTimeStr() const;
    bool operator==(const Message&) const = default;
};

} // namespace velmoro
