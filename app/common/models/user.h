#pragma once

#include <QJsonObject>
#include <QMetaType>
#include <QString>

#include <optional>

namespace velmoro {

// Members of the user record in the order toJson writes them: (field, JSON key).
#define VELMORO_USER_TEXT_FIELDS(X)                                                                         \
    X(id, "id") X(vipTime, "vip_time") X(vipDatetime, "vip_datetime") X(username, "username") X(pic, "pic")    \
    X(countryCode, "country_code") X(mobile, "mobile") X(codeNumber, "code_number") X(shareNum, "share_num")  \
    X(shareTotalNum, "share_total_num") X(followNum, "follow_num") X(collectNum, "collect_num")               \
    X(upNum, "up_num") X(addDatetime, "add_datetime") X(loginDatetime, "login_datetime")
#define VELMORO_USER_INT_FIELDS(X) X(vipType, "vipType") X(vip, "vip")
#define VELMORO_USER_TAIL_FIELDS(X)                                                                         \
    X(code, "code") X(newDeviceId, "new_device_id") X(state, "state") X(signature, "signature")               \
    X(systemMessage, "system_message") X(feedbackMessage, "feedback_message") X(appUserMobile, "app_user_mobile")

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
#define VELMORO_DECLARE_TEXT(field, key) std::optional<QString> field;
#define VELMORO_DECLARE_INT(field, key) std::optional<int> field;
    VELMORO_USER_TEXT_FIELDS(VELMORO_DECLARE_TEXT)
    VELMORO_USER_INT_FIELDS(VELMORO_DECLARE_INT)
    VELMORO_USER_TAIL_FIELDS(VELMORO_DECLARE_TEXT)
#undef VELMORO_DECLARE_TEXT
#undef VELMORO_DECLARE_INT

    // Throws std::runtime_error naming the first member of the wrong type.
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
