/*
 * Turns the service's system messages into records and back, and formats their time for display.
 * Texts are read leniently and never reject a message, while the integer members go through
 * readInt, whose failure makes fromJson return none for the whole message. A missing or null
 * member is no failure and is kept as none, which toJson writes as null.
 */
#include "common/models/message.h"

#include <QDateTime>
#include <QJsonValue>

namespace velmoro {
namespace {

bool absent(const QJsonValue& v) { return v.isUndefined() || v.isNull(); }

// An integer as it comes, or a text holding a decimal integer. False when neither.
bool readInt(const QJsonObject& o, const char* key, std::optional<qint64>& out) {
    const QJsonValue v = o.value(QLatin1String(key));
    out.reset();
    // Absent counts as success with `out` left empty; only a present value that is no integer
    // returns false.
    if (absent(v)) return true;
    if (v.isDouble()) {
        const double d = v.toDouble();
        // Truncating and comparing finds fractions: 3.0 passes as 3, while 3.5 becomes 3, differs
        // and is refused.
        if (d != static_cast<double>(static_cast<qint64>(d))) return false;
        out = static_cast<qint64>(d);
        return true;
    }
    if (v.isString()) {
        bool ok = false;
        // Surrounding blanks are allowed, so " 42 " gives 42. "4.2" and an empty text are refused.
        const qint64 n = v.toString().trimmed().toLongLong(&ok, 10);
        if (!ok) return false;
        out = n;
        return true;
    }
    return false;
}

std::optional<QString> readText(const QJsonObject& o, const char* key) {
    const QJsonValue v = o.value(QLatin1String(key));
    if (absent(v)) return std::nullopt;
    if (v.isString()) return v.toString();
    if (v.isDouble()) {
        const double d = v.toDouble();
        if (d == static_cast<double>(static_cast<qint64>(d))) return QString::number(static_cast<qint64>(d));
        // Whole numbers are printed above without an exponent. This form keeps six significant
        // digits: 2.5 gives "2.5", but 1234567.5 gives "1.23457e+06".
        return QString::number(d);
    }
    if (v.isBool()) return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    // Arrays and objects have no text form here and become none.
    return std::nullopt;
}

QJsonValue put(const std::optional<QString>& v) { return v ? QJsonValue(*v) : QJsonValue(); }
QJsonValue put(const std::optional<qint64>& v) { return v ? QJsonValue(*v) : QJsonValue(); }

} // namespace

std::optional<Message> Message::fromJson(const QJsonObject& json) {
    Message m;
    m.id = readText(json, "id");
    // A "sys_time" of "soon" ends the reading here, whatever the other members hold.
    if (!readInt(json, "sys_time", m.sysTime)) return std::nullopt;
    m.sysTitle = readText(json, "sys_title");
    m.sysContent = readText(json, "sys_content");
    if (!readInt(json, "is_user", m.isUser)) return std::nullopt;
    if (!readInt(json, "related_app_user_id", m.relatedAppUserId)) return std::nullopt;
    if (!readInt(json, "other_id", m.otherId)) return std::nullopt;
    m.type = readText(json, "type");
    m.sysEndName = readText(json, "sys_end_name");
    m.sysEndUrl = readText(json, "sys_end_url");
    return m;
}

QJsonObject Message::toJson() const {
    QJsonObject o;
    o.insert(QStringLiteral("id"), put(id));
    o.insert(QStringLiteral("sys_time"), put(sysTime));
    o.insert(QStringLiteral("sys_title"), put(sysTitle));
    o.insert(QStringLiteral("sys_content"), put(sysContent));
    o.insert(QStringLiteral("is_user"), put(isUser));
    o.insert(QStringLiteral("related_app_user_id"), put(relatedAppUserId));
    o.insert(QStringLiteral("other_id"), put(otherId));
    o.insert(QStringLiteral("type"), put(type));
    o.insert(QStringLiteral("sys_end_name"), put(sysEndName));
    o.insert(QStringLiteral("sys_end_url"), put(sysEndUrl));
    return o;
}

std::optional<QString> Message::sysTimeStr() const {
    // Only a missing time gives none; 0 is a real time and is formatted as the start of the epoch.
    if (!sysTime) return std::nullopt;
    return QDateTime::fromSecsSinceEpoch(*sysTime).toLocalTime().toString(QStringLiteral("yyyy.MM.dd HH:mm"));
}

} // namespace velmoro
