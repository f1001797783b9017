/*
 * Turns one HTTP answer into an ApiResult in a fixed order: HTTP status, JSON syntax, then code,
 * message and data. A step that fails returns at once with the reason in msg, so data is filled in
 * only when everything before it could be read. Unreadable answers are also logged with their url.
 */
#include "common/apis/api_envelope.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>

#include <limits>

namespace velmoro {
namespace {
Q_LOGGING_CATEGORY(lcApi, "velmoro.api")
}

ApiResult ApiEnvelope::read(const QString& url, int status, const QString& reason, const QByteArray& body) {
    ApiResult result;
    // Only 200 is parsed: a 204 comes back as code 204 with the reason phrase as msg, and its body
    // is ignored.
    if (status != 200) {
        result.code = status;
        result.msg = reason;
        return result;
    }
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &parseError);
    if (!doc.isObject()) {
        result.msg = parseError.error != QJsonParseError::NoError
                         ? QStringLiteral("FormatException: ") + parseError.errorString()
                         : QStringLiteral("FormatException: the answer is no JSON object");
        qCWarning(lcApi).noquote() << "unreadable answer from" << url << ":" << result.msg;
        return result;
    }
    const QJsonObject envelope = doc.object();
    const QJsonValue code = envelope.value(QLatin1String("code"));
    if (code.isString()) {
        bool ok = false;
        // Text is accepted as a code: " 200 " is read as 200, while "" and "2x" fail.
        const int parsed = code.toString().trimmed().toInt(&ok);
        if (!ok) {
            result.msg = QStringLiteral("FormatException: code is no number: ") + code.toString();
            qCWarning(lcApi).noquote() << "unreadable answer from" << url << ":" << result.msg;
            return result;
        }
        result.code = parsed;
    } else if (code.isDouble()) {
        const double value = code.toDouble();
        // The range is tested before the cast because converting a double outside int's range is
        // undefined. 200.0 passes; 200.5 fails the comparison after the cast.
        const bool inRange = value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max();
        if (!inRange || value != static_cast<double>(static_cast<int>(value))) {
            result.msg = QStringLiteral("FormatException: code is no integer");
            qCWarning(lcApi).noquote() << "unreadable answer from" << url << ":" << result.msg;
            return result;
        }
        result.code = static_cast<int>(value);
    } else if (!code.isUndefined() && !code.isNull()) {
        // Booleans, arrays and objects end here. A missing or null code does not: it leaves
        // result.code at its default.
        result.msg = QStringLiteral("FormatException: code is no integer");
        qCWarning(lcApi).noquote() << "unreadable answer from" << url << ":" << result.msg;
        return result;
    }
    QJsonValue message = envelope.value(QLatin1String("msg"));
    if (message.isUndefined() || message.isNull()) message = envelope.value(QLatin1String("message"));
    if (message.isString()) {
        result.msg = message.toString();
    } else if (!message.isUndefined() && !message.isNull()) {
        result.msg = QStringLiteral("FormatException: the message is no text");
        qCWarning(lcApi).noquote() << "unreadable answer from" << url << ":" << result.msg;
        return result;
    }
    const QJsonValue data = envelope.value(QLatin1String("data"));
    // A missing member becomes null, so readers of data meet one kind of absence instead of two.
    result.data = data.isUndefined() ? QJsonValue() : data;
    return result;
}

} // namespace velmoro
