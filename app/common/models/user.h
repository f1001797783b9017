#pragma once

#include <QJsonObject>
#include <QMetaType>
#include <QString>

#include <optional>

namespace velmoro {

// The answer of "/AppUser/showOne"; every member nullable. Strict: a member of the wrong JSON
// type (a number where text belongs) fails the whole record.
struct User {
    Q_GADGET
    Q_PROPERTY(QString id READ idText)
    Q_PROPERTY(QString username READ usernameText)
    Q_PROPERTY(QString pic READ picText)
    Q_PROPERTY(QString mobile READ mobileText)
    Q_PROPERTY(QString codeNumber READ codeNumberText)
    Q_PROPERTY(int vip READ vipValue)
public:
    std::optional<QString> id, vipTime, vipDatetime, username, pic, countryCode, mobile, codeNumber, shareNum,
        shareTotalNum, followNum, collectNum, upNum, addDatetime, loginDatetime;
    std::optional<int> vipType, vip;
    std::optional<QString> code, newDeviceId, state, signature, systemMessage, feedbackMessage, appUserMobile;

    // Throws DecodeError naming the first member of the wrong type.
    static User fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    QString toString() const;
    bool operator==(const User&) const = default;

    QString idText() const { return id.value_or(QString()); }
    QString usernameText() const { return username.value_or(QString()); }
    QString picText() const { return pic.value_or(QString()); }
    QString mobileText() const { return mobile.value_or(QString()); }
    QString codeNumberText() const { return codeNumber.value_or(QString()); }
    int vipValue() const { return vip.value_or(0); }
};

} // namespace velmoro

Q_DECLARE_METATYPE(velmoro::User)
