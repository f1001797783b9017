#pragma once

#include <QJsonObject>
#include <QMetaType>
#include <QString>
#include <optional>

namespace velmoro {

// A feedback type the service offers.
struct FeedbackTag {
    Q_GADGET
    Q_PROPERTY(QString tagId READ idText)
    Q_PROPERTY(QString tagName READ tagNameText)
public:
    std::optional<QString> id, tagName;

    QString idText() const { return id.value_or(QString()); }
    QString tagNameText() const { return tagName.value_or(QString()); }
    // None when a member present is not a text.
    static std::optional<FeedbackTag> fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    bool operator==(const FeedbackTag&) const = default;
};

// One earlier feedback with the service's reply, every member as it came.
struct FeedbackList {
    std::optional<QString> id, userId, status, tagName, addTime, saveTime, feedCont, feedBack;

    static FeedbackList fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    bool operator==(const FeedbackList&) const = default;
};

} // namespace velmoro
