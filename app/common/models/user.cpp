#include "user.h"

#include "common/models/vod_json.h"

#include <QJsonValue>
#include <QStringList>

#include <stdexcept>

namespace velmoro {
namespace {
std::optional<QString> readText(const QJsonObject& json, const char* key) {
    const QJsonValue v = json.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull()) return std::nullopt;
    if (!v.isString()) throw std::runtime_error(std::string("user member is not text: ") + key);
    return v.toString();
}
std::optional<int> readInt(const QJsonObject& json, const char* key) {
    const QJsonValue v = json.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull()) return std::nullopt;
    if (!vodjson::isInteger(v))
        throw std::runtime_error(std::string("user member is not an integer: ") + key);
    return v.toInt();
}
template <class T> QJsonValue toValue(const std::optional<T>& v) { return v ? QJsonValue(*v) : QJsonValue(); }
template <class T> QString show(const std::optional<T>& v) {
    if (!v) return QStringLiteral("null");
    if constexpr (std::is_same_v<T, QString>) return *v;
    else return QString::number(*v);
}
} // namespace

User User::fromJson(const QJsonObject& json) {
    User user;
#define VELMORO_READ_TEXT(field, key) user.field = readText(json, key);
#define VELMORO_READ_INT(field, key) user.field = readInt(json, key);
    VELMORO_USER_TEXT_FIELDS(VELMORO_READ_TEXT)
    VELMORO_USER_INT_FIELDS(VELMORO_READ_INT)
    VELMORO_USER_TAIL_FIELDS(VELMORO_READ_TEXT)
#undef VELMORO_READ_TEXT
#undef VELMORO_READ_INT
    return user;
}

QJsonObject User::toJson() const {
    QJsonObject json;
#define VELMORO_WRITE(field, key) json.insert(QLatin1String(key), toValue(field));
    VELMORO_USER_TEXT_FIELDS(VELMORO_WRITE)
    VELMORO_USER_INT_FIELDS(VELMORO_WRITE)
    VELMORO_USER_TAIL_FIELDS(VELMORO_WRITE)
#undef VELMORO_WRITE
    return json;
}

QString User::toString() const {
    QStringList parts;
#define VELMORO_SHOW(field, key) parts << QStringLiteral(#field ": ") + show(field);
    VELMORO_USER_TEXT_FIELDS(VELMORO_SHOW)
    VELMORO_USER_INT_FIELDS(VELMORO_SHOW)
    VELMORO_USER_TAIL_FIELDS(VELMORO_SHOW)
#undef VELMORO_SHOW
    return QStringLiteral("User(") + parts.join(QStringLiteral(", ")) + QLatin1Char(')');
}

} // namespace velmoro
